// The monitor window with the real bridge core behind it.
#include "ui/monitor_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "bridge/monitor_status.h"
#include "demo/demo_data.h"
#include "pos_test_db.h"
#include "test_util.h"
#include "ui/form_wiring.h"
#include "ui/window_wiring.h"
#include "ui/status_ui.h"

namespace veltrix::ui {
namespace {

// Members are built in declaration order, so dir_ exists before form_ is handed its paths; the
// directory stays empty, so every test starts from a FormCreate that could not read the marker.
class MonitorWindowTest : public testing::Test {
 protected:
  // form_ reads dir_.path() and dir_.File() while being constructed, which works only because dir_
  // is declared above window_ and form_; moving the field below them would pass paths from an
  // unbuilt TempDir.
  MonitorWindowTest() : window_("Veltrix Monitor"), form_(window_, {dir_.path(), dir_.File("BD.FDB")}) {
    WireWindow(window_, form_);
    // OnMessage is set before FormCreate so the message FormCreate raises is captured;
    // LayoutCaptionTrayAndTimers expects exactly that one message.
    window_.OnMessage = [this](const std::string& text) { messages_.push_back(text); };
    form_.FormCreate();
  }

  // Only a left-button press is sent, at the widget's centre; for the 451x209 window that is
  // (225.5, 104.5). sendEvent delivers it synchronously, so its effect is visible when Click
  // returns.
  static void Click(QWidget& target) {
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, target.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
  }

  // Hidden into the tray, or minimised where there is no tray.
  bool PutAway() const {
    // Whether "put away" means hidden or minimised depends on the desktop running the test, so
    // both outcomes count.
    return QSystemTrayIcon::isSystemTrayAvailable() ? !window_.isVisible() : window_.isMinimized();
  }
  bool Shown() const { return window_.isVisible() && !window_.isMinimized(); }

  qxdbf_test::TempDir dir_;
  MonitorWindow window_;
  TForm1 form_;
  std::vector<std::string> messages_;
};

TEST_F(MonitorWindowTest, LayoutCaptionTrayAndTimers) {
  EXPECT_EQ(window_.windowTitle(), "Veltrix Monitor");
  EXPECT_EQ(window_.Caption(), "Veltrix Monitor");
  EXPECT_EQ(window_.size(), QSize(451, 209));
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

  EXPECT_EQ(window_.Memo1().geometry(), QRect(16, 16, 409, 121));
  EXPECT_TRUE(window_.Memo1().isReadOnly());
  EXPECT_EQ(window_.Memo1().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window_.ButtonAtu().text(), "Atualizar");
  EXPECT_EQ(window_.ButtonAtu().geometry(), QRect(144, 144, 75, 25));
  EXPECT_EQ(window_.Button2().text(), "Fechar");
  EXPECT_EQ(window_.Button2().geometry(), QRect(224, 142, 75, 27));

  EXPECT_EQ(window_.TrayIcon().toolTip(), "Veltrix Monitor");
  EXPECT_FALSE(window_.TrayIcon().icon().isNull());
  window_.SetApplicationTitle("Exportando 40%");
  EXPECT_EQ(window_.TrayIcon().toolTip(), "Exportando 40%");

  MonitorTimers& timers = window_.Timers();
  // The start timer fires once after 2000 ms and the cycle timer every 25000 ms; both are still
  // off right after the failed FormCreate.
  EXPECT_EQ(timers.Timer(MonitorTimer::kStart).interval(), 2000);
  EXPECT_TRUE(timers.Timer(MonitorTimer::kStart).isSingleShot());
  EXPECT_EQ(timers.Timer(MonitorTimer::kCycle).interval(), 25000);
  EXPECT_FALSE(timers.Enabled(MonitorTimer::kStart));
  EXPECT_FALSE(timers.Enabled(MonitorTimer::kCycle));
  window_.SetTimerEnabled(MonitorTimer::kCycle, true);
  EXPECT_TRUE(timers.Enabled(MonitorTimer::kCycle));
  window_.SetTimerEnabled(MonitorTimer::kCycle, false);
  EXPECT_FALSE(timers.Enabled(MonitorTimer::kCycle));

  // FormCreate could not read the (missing) marker: the top-level handler's
  // message, and no log line.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("KQ000062.DAT"), std::string::npos);
  EXPECT_TRUE(window_.Memo1().toPlainText().isEmpty());
}

TEST_F(MonitorWindowTest, FecharClosesOnlyWhenNothingIsPending) {
  // One pending write-down in listaBaixa is enough for both buttons to refuse with
  // kPendingSalesMessage; Atualizar then leaves the cycle timer off.
  form_.State().listaBaixa.push_back(Item{"000123", Money{}});
  messages_.clear();
  window_.Button2().click();
  window_.ButtonAtu().click();
  EXPECT_EQ(messages_, (std::vector<std::string>{kPendingSalesMessage, kPendingSalesMessage}));
  EXPECT_FALSE(window_.TerminateRequested());
  EXPECT_FALSE(window_.Timers().Enabled(MonitorTimer::kCycle));

  // With the list emptied, Fechar raises no message and sets TerminateRequested.
  form_.State().listaBaixa.clear();
  messages_.clear();
  window_.Button2().click();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(window_.TerminateRequested());
}

// "Atualizar" on a database that does not exist: the connection error reaches
// the top-level handler, is shown, and the cycle runs on.
TEST_F(MonitorWindowTest, AtualizarErrorIsShownAndTheCycleRunsOn) {
  messages_.clear();
  // Nothing is pending here, so Atualizar tries to connect; the missing BD.FDB gives one non-empty
  // message, and the cycle timer is still enabled afterwards.
  window_.ButtonAtu().click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(messages_[0].empty());
  EXPECT_TRUE(window_.Timers().Enabled(MonitorTimer::kCycle));
  EXPECT_FALSE(window_.TerminateRequested());
}

TEST_F(MonitorWindowTest, TrayAndClicksShowAndHide) {
  window_.ShowWindow();
  ASSERT_TRUE(Shown());
  // A click on the memo's viewport puts the window away. The tray checks that follow show that
  // Trigger only shows the window and does not toggle it, that Context puts it away, and that
  // DoubleClick on a put-away window leaves it there.
  Click(*window_.Memo1().viewport());
  EXPECT_TRUE(PutAway());
  emit window_.TrayIcon().activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(Shown());
  emit window_.TrayIcon().activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(Shown());
  emit window_.TrayIcon().activated(QSystemTrayIcon::Context);
  EXPECT_TRUE(PutAway());
  emit window_.TrayIcon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(PutAway());
  window_.ShowWindow();
  Click(window_);
  EXPECT_TRUE(PutAway());
}

TEST_F(MonitorWindowTest, SingleByteTextIsShownDecodedAndKeptAsSet) {
  // AppendLog gets raw single-byte text, and the memo must show it decoded. SetCaption's title is
  // decoded in the same way, while Caption() returns the bytes unchanged.
  window_.AppendLog("Erro(converteDados): A\xC7\xDA\x43\x41R n\xE3o gravado");
  window_.AppendLog("Conectado com o Banco de Dados");
  EXPECT_EQ(window_.Memo1().toPlainText(),
            QString::fromUtf8("Erro(converteDados): AÇÚCAR não gravado\nConectado com o Banco de Dados"));
  window_.SetCaption("P\xC3O");
  EXPECT_EQ(window_.windowTitle(), QString::fromUtf8("PÃO"));
  EXPECT_EQ(window_.Caption(), "P\xC3O");
}

// The strip under the buttons, after each timer run, on the demo shop with
// its two pending sales: nothing yet after the start, the transfer with its
// count after the first tick, then an error with its time.
TEST(MonitorWindowStripTest, ShowsTransfersPendingWorkAndTheLastError) {
  veltrix_test::UsePrivateLockFolder();
  qxdbf_test::TempDir dir;
  const DemoPaths demo = CreateDemo(dir.File("shop"), POS_SCHEMA_PATH);
  MonitorWindow window("Veltrix Monitor");
  window.OnMessage = [](const std::string&) {};
  MonitorStatus status("");
  StatusTrackingUi ui(window, status);
  TForm1 form(ui, {demo.data_directory, demo.database});
  // A short pause between database open retries, in the units SetOpenRetryPause takes.
  form.SetOpenRetryPause(0.05);
  const bool stop_requested = false;
  // StatusAfterTimer is passed as the hook that runs after each timer, so the strip is refreshed
  // after every OnTimer call below.
  WireWindow(window, form, &ui, StatusAfterTimer(status, form, ui, stop_requested));
  form.FormCreate();
  const auto strip = [&window] { return window.StatusStrip().text().toStdString(); };
  EXPECT_GE(window.StatusStrip().y(), window.Button2().geometry().bottom());

  // The start timer alone transfers nothing, so the strip shows no transfer and zero pending.
  window.Timers().OnTimer1Timer();
  EXPECT_EQ(strip(), "Vendas transferidas: nenhuma ainda · Pendentes: 0 vendas, 0 baixas\nSem erros");

  window.Timers().OnTimer2Timer();
  const std::string moved = strip();
  EXPECT_EQ(moved.rfind("Vendas transferidas: ", 0), 0u) << moved;
  // The first tick moves the demo's two pending sales; "(2)" is the count that follows the
  // transfer time.
  EXPECT_NE(moved.find(" (2) · Pendentes: 0 vendas, 0 baixas\nSem erros"), std::string::npos) << moved;

  // The marker unreadable at the tick that compares it.
  std::filesystem::remove(demo.data_directory + "/KQ000062.DAT");
  // With the marker file removed, this cycle count makes the next tick the one that reads it, so
  // the tick fails.
  form.State().contadorCiclos = 19;
  window.Timers().OnTimer2Timer();
  const std::string failed = strip();
  const size_t second_line = failed.find('\n');
  ASSERT_NE(second_line, std::string::npos);
  // A failed tick leaves the transfer line as it was; only the second line turns into the error
  // with its time.
  EXPECT_EQ(failed.substr(0, second_line), moved.substr(0, moved.find('\n')));
  // "Último erro: 12/12 15:40:02 Erro(dataAtualizacaoVeltrix): ..."
  const std::string error = failed.substr(second_line + 1);
  EXPECT_EQ(error.rfind("Último erro: ", 0), 0u) << error;
  EXPECT_NE(error.find(" Erro(dataAtualizacaoVeltrix): "), std::string::npos) << error;
  // The bridge's connection to the demo database is closed explicitly before the locals are
  // destroyed.
  form.Database().Close();
}

}  // namespace
}  // namespace veltrix::ui
