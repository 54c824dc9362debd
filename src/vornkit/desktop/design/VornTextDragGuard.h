#pragma once

#include <QObject>

// Keeps selected text from being dragged out of this process. A drag offers its text to whichever program the
// pointer ends over, and any X client can read it on the way: a revealed password, a key, a note. Installed on
// the application, it clears a text widget's selection (a label, a line edit, a text editor) as a press lands,
// so the press starts a new selection instead of a drag. Shift-click still extends a selection; copying goes
// through the copy buttons or Ctrl+C.
class VornTextDragGuard final : public QObject {
public:
    // Filters every widget of `application` (the running one when none is given) for as long as this lives.
    explicit VornTextDragGuard(QObject* application = nullptr, QObject* parent = nullptr);
    ~VornTextDragGuard() override;

    VornTextDragGuard(const VornTextDragGuard&) = delete;
    VornTextDragGuard& operator=(const VornTextDragGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_application;
};
