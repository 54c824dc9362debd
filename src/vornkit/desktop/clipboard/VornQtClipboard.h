#pragma once

#include <cstdint>
#include <string_view>

#include <QObject>

#include "vornkit/core/VornClipboardPort.h"

class QClipboard;

// The system clipboard (clipboard mode only, never the primary selection) behind the core's clipboard port.
// Its change count grows with every write of ours and every change another program makes. While the platform
// confirms that we still own our last write, notices about the clipboard are late news of an earlier owner
// (such as one that exited) and are not counted; once we lose ownership the count moves even if no notice came.
// An item carrying the concealed marker type is also marked for KDE-style clipboard managers.
class VornQtClipboard final : public QObject, public VornClipboardPort {
    Q_OBJECT

public:
    static constexpr std::string_view concealedMarkerType = "org.nspasteboard.ConcealedType";
    static constexpr std::string_view passwordManagerHintType = "x-kde-passwordManagerHint";
    static constexpr std::string_view passwordManagerHintSecret = "secret";

    // `clipboard` is the application's clipboard when none is given; it must outlive this object.
    explicit VornQtClipboard(QClipboard* clipboard = nullptr, QObject* parent = nullptr);

    void clearContents() override;
    void writeItem(std::vector<Representation> representations) override;
    [[nodiscard]] std::int64_t changeCount() const override;

private:
    void handleDataChanged();

    QClipboard* m_clipboard;
    mutable std::int64_t m_changeCount = 0;
    // Our own writes are counted once, by the write itself, whether or not the toolkit reports them.
    bool m_writing = false;
    // Our last write is on the clipboard and the platform says we still own it (platforms without ownership,
    // such as the offscreen one, never set it and count every notice).
    mutable bool m_holdsOwnWrite = false;
};
