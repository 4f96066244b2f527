/*
 * Builds the monitor window from widgets at fixed positions and passes each user action to an On*
 * callback set from outside. Each callback is checked before the call, so an action whose callback
 * is unset does nothing. Every text from the core goes through ToDisplay before any widget shows
 * it, while caption_ and title_ keep the bytes as they were given. The window, the tray icon and
 * the message boxes share the drawn icon and the title. Clicks on the window and on the log's
 * viewport both reach OnFormClick; the viewport's clicks arrive through eventFilter.
 */
#include "ui/monitor_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include "ui/log_text.h"
#include "ui/tray_icon.h"

namespace veltrix::ui {

namespace {

// Converts core bytes with DisplayText; every widget text passes through here.
QString ToDisplay(const std::string& text) { return QString::fromStdString(DisplayText(text)); }

}  // namespace

// CustomizeWindowHint with WindowTitleHint alone leaves the title bar without close, minimise or
// maximise buttons.
MonitorWindow::MonitorWindow(const std::string& application_title)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      memo1_(new QPlainTextEdit(this)),
      button_atu_(new QPushButton(QStringLiteral("Atualizar"), this)),
      button2_(new QPushButton(QStringLiteral("Fechar"), this)),
      status_strip_(new QLabel(this)),
      tray_icon_(new QSystemTrayIcon(this)),
      caption_(application_title),
      title_(application_title) {
  // The controls sit at fixed places, so the window keeps its size.
  setFixedSize(451, 209);
  setWindowTitle(ToDisplay(caption_));
  const QIcon icon = DrawMonitorIcon();
  setWindowIcon(icon);

  memo1_->setGeometry(16, 16, 409, 121);
  memo1_->setReadOnly(true);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Mouse presses inside the log go to its viewport, not to the edit itself, so the filter is
  // installed on the viewport.
  memo1_->viewport()->installEventFilter(this);
  button_atu_->setGeometry(144, 144, 75, 25);
  button2_->setGeometry(224, 142, 75, 27);
  // The lambda reads OnButtonAtuClick when the button is clicked, so a handler assigned after
  // construction is still used.
  QObject::connect(button_atu_, &QPushButton::clicked, [this] {
    if (OnButtonAtuClick) OnButtonAtuClick();
  });
  QObject::connect(button2_, &QPushButton::clicked, [this] {
    if (OnButton1Click) OnButton1Click();
  });

  // The strip fills the window's width below the buttons, in a smaller
  // type so that its two lines fit.
  status_strip_->setGeometry(8, 172, 435, 34);
  status_strip_->setTextFormat(Qt::PlainText);
  status_strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont small = status_strip_->font();
  // pointSizeF is -1 when the font size is set in pixels, and then the size stays as it is; a 10
  // pt font becomes 8 pt.
  if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.8);
  status_strip_->setFont(small);

  tray_icon_->setIcon(icon);
  tray_icon_->setToolTip(ToDisplay(title_));
  // Only Trigger and Context give a nonzero message; a double or middle click gives 0 and is
  // dropped here.
  QObject::connect(tray_icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
    const int message = TrayMouseMessage(reason);
    if (message != 0 && OnTrayIconMessage) OnTrayIconMessage(message);
  });
  tray_icon_->show();

  OnMessage = [this](const std::string& text) { ShowMessageBox(text); };

  // With no primary screen the window keeps its default position. Example: on a 1920×1040 area,
  // the centre (959,519) minus the rect centre (225,104) moves the window to (734,415).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// The log is read-only, so lines are added only through here, each as a new paragraph.
void MonitorWindow::AppendLog(const std::string& line) { memo1_->appendPlainText(ToDisplay(line)); }

void MonitorWindow::SetCaption(const std::string& caption) {
  caption_ = caption;
  setWindowTitle(ToDisplay(caption_));
}

void MonitorWindow::SetStatusStrip(const std::string& text) {
  status_strip_->setText(ToDisplay(text));
  status_strip_->setToolTip(ToDisplay(text));
}

void MonitorWindow::SetApplicationTitle(const std::string& title) {
  title_ = title;
  tray_icon_->setToolTip(ToDisplay(title_));
}

// Handles pending events, including clicks that can call the On* callbacks again, before it
// returns.
void MonitorWindow::ProcessMessages() { QCoreApplication::processEvents(); }

void MonitorWindow::ShowWindow() {
  // Clears only the minimised bit and keeps the other state flags, so a window minimised by
  // HideWindow returns to normal.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MonitorWindow::HideWindow() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    hide();
  } else {
    showMinimized();
  }
}

void MonitorWindow::ShowMessage(const std::string& text) {
  if (OnMessage) OnMessage(text);
}

void MonitorWindow::ShowMessageBox(const std::string& text) {
  // Blocks in a nested event loop until the box is closed.
  QMessageBox::information(this, ToDisplay(title_), ToDisplay(text));
}

void MonitorWindow::Terminate() {
  // The flag is set before the loop is told to exit, so TerminateRequested is already true when
  // exec returns.
  terminate_requested_ = true;
  QCoreApplication::exit(0);
}

void MonitorWindow::mousePressEvent(QMouseEvent* event) {
  // The press goes on to the base class whether or not OnFormClick is set.
  if (event->button() == Qt::LeftButton && OnFormClick) OnFormClick();
  QWidget::mousePressEvent(event);
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo1_->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnFormClick) {
    OnFormClick();
  }
  // Returns the base result rather than true, so the viewport still receives the press and text
  // selection keeps working.
  return QWidget::eventFilter(watched, event);
}

}  // namespace veltrix::ui
