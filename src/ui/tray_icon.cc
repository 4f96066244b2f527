/*
 * Draws the application icon in code and turns tray activations into the integer messages the core
 * handles, using the constants from form1.h.
 */
#include "ui/tray_icon.h"

#include <QPainter>
#include <QPixmap>

#include "bridge/form1.h"

namespace veltrix::ui {

// A transparent 32-pixel pixmap gets a filled rounded square and a white three-point stroke; the
// painter is ended before the pixmap is wrapped.
QIcon DrawMonitorIcon() {
  constexpr int kSize = 32;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
  painter.drawRoundedRect(1, 1, kSize - 2, kSize - 2, 6, 6);
  QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  const QPointF v[3] = {{8, 8}, {16, 25}, {24, 8}};
  painter.drawPolyline(v, 3);
  painter.end();
  return QIcon(pixmap);
}

// Returns 0 for every other activation, and the window drops that value.
int TrayMouseMessage(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return kTrayLeftButtonDown;
    case QSystemTrayIcon::Context:
      return kTrayRightButtonDown;
    default:
      return 0;
  }
}

}  // namespace veltrix::ui
