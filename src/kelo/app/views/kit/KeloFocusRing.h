#pragma once

#include <QPointer>
#include <QWidget>

// A visible keyboard-focus ring for the studio's buttons, links, eye toggles, check boxes and pop-up buttons.
// Their flat glass style sheets draw no focus frame of their own; this ring is drawn over the focused control in
// the accent colour whenever it got the focus by any means but the mouse. Text fields keep their caret instead.
class KeloFocusRing : public QWidget {
public:
    // One ring for the whole process, made on first call.
    static void ensureInstalled();
    [[nodiscard]] static KeloFocusRing* instance();
    // The control the ring surrounds now, or null when it is hidden.
    [[nodiscard]] QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }
    [[nodiscard]] static bool wantsRing(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeloFocusRing();
    void follow(QWidget* focus, Qt::FocusReason reason);
    void place();

    QPointer<QWidget> m_target;
};
