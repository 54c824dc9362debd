#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornHeapLiveStatus.h"

class QAbstractButton;
class VornStatusChip;
class VornStatusText;

// The live progress of the memory app's offload run: status icon, step chip, phase title, byte counter,
// percentage and Cancel or close in a header row; the progress bar; the detail line; and (full layout) the four
// step pills. It keeps no state of its own: the host builds a new banner when the record changes. The texts of
// the record are the memory app's and are drawn as plain text.
class VornOffloadProgressBanner : public QWidget {
public:
    VornOffloadProgressBanner(VornHeapOffloadLiveProgress progress, VornLanguage language, bool compact,
                              std::function<void()> onCancel, std::function<void()> onDismiss,
                              QWidget* parent = nullptr);

    [[nodiscard]] const VornHeapOffloadLiveProgress& progress() const { return m_progress; }
    [[nodiscard]] QColor accentColor() const;

    // For tests and the host: the parts as built.
    [[nodiscard]] VornStatusChip* stepChip() const { return m_stepChip; }
    [[nodiscard]] VornStatusText* percentText() const { return m_percent; }
    [[nodiscard]] VornStatusText* byteCounter() const { return m_byteCounter; }
    [[nodiscard]] VornStatusText* detailText() const { return m_detail; }
    [[nodiscard]] VornStatusText* phaseTitle() const { return m_title; }
    [[nodiscard]] QAbstractButton* control() const { return m_control; }
    [[nodiscard]] bool showsSpinner() const { return m_spinner != nullptr; }
    [[nodiscard]] const std::array<VornStatusChip*, 4>& stepPills() const { return m_pills; }
    // The bar's track and the width of its fill, in the banner's coordinates.
    [[nodiscard]] QRectF barTrack() const;
    [[nodiscard]] double barFillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VornHeapOffloadLiveProgress m_progress;
    VornLanguage m_language;
    bool m_compact;
    std::function<void()> m_onCancel;
    std::function<void()> m_onDismiss;
    VornStatusChip* m_stepChip = nullptr;
    VornStatusText* m_title = nullptr;
    VornStatusText* m_byteCounter = nullptr;
    VornStatusText* m_percent = nullptr;
    VornStatusText* m_detail = nullptr;
    QAbstractButton* m_control = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_bar = nullptr;
    std::array<VornStatusChip*, 4> m_pills {};
};
