// Compiled into every test program (an interface source of the support
// library). The database client library keeps process-wide state (its
// big-number, Unicode and code-page tables) until exit, and the session bus
// library a buffer of Qt's platform integration; a sanitized build would
// report them as leaks of every test that touches a database or a window.
// Only these libraries are named: a leak of our own is still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfbclient.so\nleak:libtommath.so\nleak:libicuuc.so\nleak:libicui18n.so\nleak:libdbus-1.so\n";
}
