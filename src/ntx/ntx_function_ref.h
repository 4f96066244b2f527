// A callable passed down a call without being copied: a pointer to it and
// to a function that calls it. Nothing is allocated, whatever the
// callable captures (a std::function allocates once its captures pass a
// few words, which a key written per record would pay each time). Valid
// only while the callable it was made from lives: take it as a parameter,
// never keep it.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace qxntx {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& callable) noexcept  // NOLINT: converts like a function pointer
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* c, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(c))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  void* callable_;
  R (*call_)(void*, Args...);
};

}  // namespace qxntx
