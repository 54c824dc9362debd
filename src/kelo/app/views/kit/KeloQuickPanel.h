#pragma once

#include <functional>

#include <QFont>
#include <QMargins>
#include <QString>

#include "vornkit/desktop/panels/VornFloatingPanelController.h"

class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// What the shell's two quick panels, the tray popover and the quick-search panel, build alike: the floating panel
// that shows their content, their header row and bare search field, the pages of their locked and unlocked
// states and the fingerprint button of the locked one.
namespace KeloQuickPanel {

// The maker a floating panel calls at every showing, so nothing typed last time lingers; it makes nothing once
// `owner` is gone.
[[nodiscard]] VornFloatingPanelController::ContentFactory contentFactory(QObject* owner,
                                                                        std::function<QWidget*()> make);
// A callback of the content that leaves the panel: nothing once `owner` is gone, else `close`, then `next` when
// there is one.
[[nodiscard]] std::function<void()> closingThen(QObject* owner, std::function<void()> close,
                                                std::function<void()> next);
// Names the panel and clips it to its rounded outline, so a desktop without a compositor shows no square corners;
// nothing while the controller has made no panel.
void finishPanel(const VornFloatingPanelController& panels, const QString& accessibleName, double cornerRadius);

struct Row {
    QWidget* widget;
    QHBoxLayout* layout;
};
// The header: the application's brand mark at `brandSize` at the start of a row the caller fills.
[[nodiscard]] Row header(QWidget* parent, double brandSize, QMargins margins);
// A frameless field in white on the panel's ground, its placeholder muted.
void styleBareField(QLineEdit& field, const QFont& font);

struct Page {
    QWidget* widget;
    QVBoxLayout* layout;
};
// A page of the panel's locked or unlocked state: a column the caller fills.
[[nodiscard]] Page page(QWidget* parent, QMargins margins, int spacing);
// Makes `button` unlock with the fingerprint, under that name, and shows it only while that unlock is offered.
void offerFingerprint(QPushButton& button, KeloStudioSession& session, KeloStudioSettingsAndLinks& settingsAndLinks);
// The ground shows through a list: the scroll area, its viewport and the list paint nothing themselves.
void clearScrollBackground(QScrollArea& scroll, QWidget& list);

} // namespace KeloQuickPanel
