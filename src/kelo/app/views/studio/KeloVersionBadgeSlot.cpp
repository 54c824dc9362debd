/*
 * Puts a slot layout in the row that keeps its place while the badge inside it is thrown away and
 * made anew; the slot stays empty until the returned function is first called.
 */
#include "kelo/app/views/studio/KeloVersionBadgeSlot.h"

#include <memory>

#include <QHBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloStudioURLOpener.h"
#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/desktop/version/VornVersionBadgeButton.h"
#include "vornkit/version/VornAppVersion.h"

std::function<void()> keloVersionBadgeSlot(QHBoxLayout* row, KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* bar)
{
    auto* slot = new QHBoxLayout();
    slot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(slot);
    // Feedback pages open through the studio, so a missing browser shows its error toast.
    auto opener = std::make_shared<KeloStudioURLOpener>(settingsAndLinks);
    // Copies of this function share one `opener`, and the badge gets a bare pointer to it, so keep
    // a copy for as long as the badge lives.
    return [slot, &settingsAndLinks, bar, opener] {
        while (QLayoutItem* item = slot->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        slot->addWidget(new VornVersionBadgeButton("VornKelo", VornAppVersion::current("1.0.0", "100"), nullptr,
                                                   VornProductPalette::deepEmerald, settingsAndLinks.language(), false,
                                                   true, bar, opener.get()));
    };
}
