#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"

#include "kelo/app/views/studio/MainKeloStudioView.h"

#include <utility>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "kelo/app/views/kit/ClipboardShieldBannerOverlay.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/kit/KeloFocusRing.h"
#include "kelo/app/views/kit/KeloPreparedView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/RotateMasterPasswordSheet.h"
#include "kelo/app/views/studio/VaultChangedOnDiskSheet.h"
#include "kelo/app/views/studio/VaultLockQuestionSheet.h"
#include "vornkit/desktop/chrome/VornHeaderBar.h"
#include "vornkit/desktop/chrome/VornTitlebarMetricsObserver.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornToastBanner.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/language/VornText.h"

namespace {

// Stands in for a sheet whose screen is not part of this build; it closes like any sheet.
QDialog* keloPlaceholderSheet(const QString& name, VornLanguage language, QWidget* parent)
{
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle(name);
    sheet->setMinimumSize(420, 200);
    new VornGroundBackground(VornProductPalette::deepEmerald, sheet);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(22, 22, 22, 22);
    auto* label = KeloStudioStyle::plainLabel(name, KeloStudioStyle::font(KeloStudioStyle::headline),
                                              VornGlassTokens::textSecondary(), sheet);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 1);
    auto* close = new KeloSymbolGlassButton(QString(), KeloStudioStyle::text("Close", "Kapat", language), false, sheet);
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    return sheet;
}

} // namespace

MainKeloStudioView::MainKeloStudioView(KeloStudioViewModel& viewModel, KeloStudioScreens screens, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_screens(std::move(screens))
{
    KeloFocusRing::ensureInstalled();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(0x0B, 0x21, 0x24));
    ground.setColor(QPalette::WindowText, VornGlassTokens::textPrimary());
    setPalette(ground);

    m_clipboardOverlay = new ClipboardShieldBannerOverlay(
        viewModel.clipboardService().bannerState(), viewModel.settingsAndLinks().language(),
        [&viewModel] { viewModel.clipboardService().clearNowIfOwned(); }, this);
    m_clipboardOverlay->installEventFilter(this);

    m_toastSlide = new QVariantAnimation(this);
    m_toastSlide->setDuration(toastAnimationMs);
    m_toastSlide->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(m_toastSlide, &QVariantAnimation::valueChanged, this, [this] { placeOverlays(); });
    m_overlaySlide = new QVariantAnimation(this);
    m_overlaySlide->setDuration(toastAnimationMs);
    m_overlaySlide->setEasingCurve(QEasingCurve::OutCubic);
    m_overlaySlide->setStartValue(0.0);
    m_overlaySlide->setEndValue(1.0);
    QObject::connect(m_overlaySlide, &QVariantAnimation::valueChanged, this, [this] { placeOverlays(); });

    QObject::connect(&viewModel.session(), &KeloStudioSession::isUnlockedChanged, this, [this] { showStateScreen(); });
    // The first unlock builds the studio while the key is being derived on a worker, not after it.
    QObject::connect(&viewModel.session(), &KeloStudioSession::isUnlockingChanged, this, [this] {
        if (m_viewModel.session().isUnlocking()) {
            QTimer::singleShot(0, this, [this] { buildStudioAhead(); });
        }
    });
    QObject::connect(&viewModel.editorSheet(), &KeloStudioEditorSheet::showItemEditorSheetChanged, this, [this] { syncSheets(); });
    QObject::connect(&viewModel.vaultFiles(), &KeloStudioVaultFiles::showImportExportSheetChanged, this,
                     [this] { syncSheets(); });
    QObject::connect(&viewModel.session(), &KeloStudioSession::showRotatePasswordSheetChanged, this,
                     [this] { syncSheets(); });
    QObject::connect(&viewModel.session().diskChanges(), &KeloStudioDiskChanges::vaultConflictChanged, this, [this] { syncSheets(); });
    QObject::connect(&viewModel.session(), &KeloStudioSession::lockNeedsAnswerChanged, this, [this] { syncSheets(); });
    QObject::connect(&viewModel.editorSheet(), &KeloStudioEditorSheet::unsavedDraftNoticeChanged, this,
                     [this] { showUnsavedDraftNotice(); });
    QObject::connect(&viewModel.session(), &KeloStudioSession::keptChangeQuestionChanged, this,
                     [this] { showKeptChangeQuestion(); });
    QObject::connect(&viewModel.context(), &KeloStudioContext::toastMessageChanged, this, [this] { refreshToast(); });
    QObject::connect(&viewModel.context(), &KeloStudioContext::toastIsErrorChanged, this, [this] { refreshToast(); });
    QObject::connect(&viewModel.settingsAndLinks(), &KeloStudioSettingsAndLinks::languageChanged, this,
                     [this] { m_clipboardOverlay->setLanguage(m_viewModel.settingsAndLinks().language()); });
    showStateScreen();
    syncSheets();
    refreshToast();
}

MainKeloStudioView::~MainKeloStudioView()
{
    // Sheets are windows of their own; they go with the view.
    for (QPointer<QDialog>* slot : {&m_editorSheet, &m_importExportSheet, &m_rotateSheet, &m_conflictSheet}) {
        delete slot->data();
    }
}

void MainKeloStudioView::buildStudioAhead()
{
    if (m_keptStudio != nullptr || m_viewModel.session().isUnlocked() || !m_viewModel.session().isUnlocking()) {
        return;
    }
    // Built hidden and emptied like a studio kept from a session; the unlock opens it.
    m_keptStudio = new KeloUnlockedStudioView(m_viewModel, m_screens, this);
    m_keptStudio->hide();
    m_keptStudio->closeSession();
    // Laid out at the size it opens at and drawn once off screen, with its views' first content prepared, so the
    // fonts, glyphs and symbols they show are loaded now, while the GUI thread waits for the key, rather than
    // when the user waits for the studio.
    m_keptStudio->setGeometry(rect());
    applyTitlebarMetrics();
    KeloPrepared::drawOffscreen(*m_keptStudio);
    KeloPrepared::prepareViewsIn(*m_keptStudio);
}

void MainKeloStudioView::showStateScreen()
{
    const bool unlocked = m_viewModel.session().isUnlocked();
    if (m_content != nullptr && (m_unlocked != nullptr) == unlocked) {
        return;
    }
    if (m_content != nullptr) {
        m_content->hide();
        layout()->removeWidget(m_content);
        if (m_content == m_keptStudio) {
            // Kept for the next unlock, emptied of everything the session showed.
            m_keptStudio->closeSession();
        } else {
            // Later, not now: the button that locked or unlocked may still be inside its click.
            m_content->deleteLater();
        }
    }
    m_lockScreen = nullptr;
    m_unlocked = nullptr;
    if (unlocked) {
        if (m_keptStudio == nullptr) {
            m_keptStudio = new KeloUnlockedStudioView(m_viewModel, m_screens, this);
        } else {
            m_keptStudio->openSession();
        }
        m_unlocked = m_keptStudio;
        m_content = m_unlocked;
    } else {
        // What the session's screens drew goes with it; the lock screen draws its own few symbols again.
        VornSymbolIcon::forgetDrawings();
        m_lockScreen = new LockAndOnboardingView(m_viewModel.session(), m_viewModel.vaultFiles(),
                                                 m_viewModel.settingsAndLinks(), this);
        m_content = m_lockScreen;
    }
    layout()->addWidget(m_content);
    m_content->show();
    m_content->lower();
    applyTitlebarMetrics();
    placeOverlays();
}

void MainKeloStudioView::syncSheet(QPointer<QDialog>& slot, bool flag, const SheetFactory& make,
                                   const std::function<void()>& clearFlag)
{
    if (flag && slot.isNull()) {
        QDialog* sheet = make();
        sheet->setWindowModality(Qt::WindowModal);
        // The menus' Quit and Lock keys act in the sheet, which blocks the window that holds the menus.
        if (const VornAppMenuController* menus = VornAppKitLauncher::menuController()) {
            menus->lendKeysTo(*sheet);
        }
        slot = sheet;
        // Closed by the user (Esc, close button, Cancel, Save): the flag goes down with it.
        QObject::connect(sheet, &QDialog::finished, this, [this, sheet, &slot, clearFlag] {
            if (slot.data() == sheet) {
                slot = nullptr;
                clearFlag();
            }
            retireSheet(sheet);
        });
        sheet->open();
    } else if (!flag && !slot.isNull()) {
        QDialog* sheet = slot.data();
        slot = nullptr;
        sheet->close();
        retireSheet(sheet);
    }
}

void MainKeloStudioView::retireSheet(QDialog* sheet)
{
    sheet->hide();
    if (m_retiringSheets.contains(sheet)) {
        return;
    }
    // Its many widgets are torn down once the studio has painted what the sheet's outcome changed (the detail
    // pane of a saved item), so the user does not wait for the teardown to see the result. A studio that is not
    // shown lets it go at once, and one with nothing to paint soon after.
    m_retiringSheets.push_back(sheet);
    if (!window()->isVisible()) {
        deleteRetiredSheets();
        return;
    }
    if (m_retiringSheets.size() == 1) {
        // Only while a sheet waits: every paint of the application passes here then.
        qApp->installEventFilter(this);
        QTimer::singleShot(sheetTeardownFallbackMs, this, [this] { deleteRetiredSheets(); });
    }
}

void MainKeloStudioView::deleteRetiredSheets()
{
    qApp->removeEventFilter(this);
    for (const QPointer<QDialog>& sheet : std::exchange(m_retiringSheets, {})) {
        if (!sheet.isNull()) {
            sheet->deleteLater();
        }
    }
}

void MainKeloStudioView::syncSheets()
{
    KeloStudioViewModel& vm = m_viewModel;
    syncSheet(
        m_editorSheet, vm.editorSheet().showItemEditorSheet(),
        [this, &vm] {
            QDialog* sheet = m_screens.itemEditor ? m_screens.itemEditor(vm, vm.editorSheet().editingItem(),
                                                                         vm.editorSheet().draftNewItemKind(), this)
                                                  : nullptr;
            return sheet != nullptr
                       ? sheet
                       : keloPlaceholderSheet(QStringLiteral("Item Editor"), vm.settingsAndLinks().language(), this);
        },
        [&vm] {
            if (vm.editorSheet().showItemEditorSheet()) {
                vm.editorSheet().setShowItemEditorSheet(false);
            }
        });
    syncSheet(
        m_importExportSheet, vm.vaultFiles().showImportExportSheet(),
        [this, &vm] {
            QDialog* sheet = m_screens.importExport ? m_screens.importExport(vm, this) : nullptr;
            return sheet != nullptr ? sheet
                                    : keloPlaceholderSheet(QStringLiteral("Import / Export"),
                                                           vm.settingsAndLinks().language(), this);
        },
        [&vm] {
            if (vm.vaultFiles().showImportExportSheet()) {
                vm.vaultFiles().setShowImportExportSheet(false);
            }
        });
    syncSheet(
        m_rotateSheet, vm.session().showRotatePasswordSheet(),
        [this, &vm]() -> QDialog* {
            return new RotateMasterPasswordSheet(vm.context(), vm.session(), vm.settingsAndLinks(), this);
        },
        [&vm] {
            if (vm.session().showRotatePasswordSheet()) {
                vm.session().setShowRotatePasswordSheet(false);
            }
        });
    syncSheet(
        m_lockQuestionSheet, vm.session().lockNeedsAnswer(),
        [this, &vm]() -> QDialog* {
            return new VaultLockQuestionSheet(vm.context(), vm.session(), vm.settingsAndLinks(), this);
        },
        [&vm] {
            if (vm.session().lockNeedsAnswer()) {
                vm.session().cancelLockRequest();
            }
        });
    // The lock's question stands in for the conflict's while it is asked. A file that still opens with the
    // session's key is merged (at once after a refused save, else by the next look) and the toast says what was
    // merged: no question is put that the merge would take away. One whose password was changed elsewhere is asked
    // about.
    const std::optional<KeloStudioDiskChanges::VaultConflict>& conflict = vm.session().diskChanges().vaultConflict();
    syncSheet(
        m_conflictSheet, conflict.has_value() && !conflict->canKeepCopy && !vm.session().lockNeedsAnswer(),
        [this, &vm]() -> QDialog* {
            return new VaultChangedOnDiskSheet(vm.context(), vm.session(), vm.settingsAndLinks(), this);
        },
        [&vm] {
            if (vm.session().diskChanges().vaultConflict().has_value()) {
                vm.session().diskChanges().dismissVaultConflict();
            }
        });
}

void MainKeloStudioView::showUnsavedDraftNotice()
{
    const std::optional<std::string>& notice = m_viewModel.editorSheet().unsavedDraftNotice();
    if (!notice) {
        if (m_draftNotice) {
            m_draftNotice->close();
        }
        return;
    }
    const VornLanguage language = m_viewModel.settingsAndLinks().language();
    if (m_draftNotice == nullptr) {
        auto* box = new QMessageBox(this);
        box->setObjectName(QStringLiteral("studio.unsavedDraftNotice"));
        box->setTextFormat(Qt::PlainText);
        box->setStandardButtons(QMessageBox::Ok);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, this, [this] {
            if (m_viewModel.editorSheet().unsavedDraftNotice()) {
                m_viewModel.editorSheet().setUnsavedDraftNotice(std::nullopt);
            }
        });
        m_draftNotice = box;
    }
    // Only changes written now is news, not a warning: nothing is left for the user to check or redo.
    const bool allWritten = m_viewModel.editorSheet().unsavedDraftNoticeIsAllWritten();
    m_draftNotice->setIcon(allWritten ? QMessageBox::Information : QMessageBox::Warning);
    const QString title =
        allWritten ? KeloStudioStyle::text("Changes Saved Now", "Değişiklikler Şimdi Kaydedildi", language)
                   : KeloStudioStyle::text("Changes From the Last Lock", "Son Kilitlemeden Kalan Değişiklikler", language);
    m_draftNotice->setWindowTitle(title);
    m_draftNotice->setText(title);
    // Names items: outside text, shown with its controls spelled out.
    m_draftNotice->setInformativeText(VornWidgetText::itemText(*notice));
    m_draftNotice->open();
}

void MainKeloStudioView::showKeptChangeQuestion()
{
    const std::optional<KeloStudioSession::KeptChangeQuestion>& question = m_viewModel.session().keptChangeQuestion();
    if (!question) {
        if (m_keptChangeQuestion) {
            m_keptChangeQuestion->close();
        }
        return;
    }
    const VornLanguage language = m_viewModel.settingsAndLinks().language();
    delete m_keptChangeQuestion.data();
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("studio.keptChangeQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Question);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = KeloStudioStyle::text("Changes Kept for Another File", "Başka Bir Dosya İçin Saklanan Değişiklikler",
                                                language);
    box->setWindowTitle(title);
    box->setText(title);
    std::string files;
    for (const std::filesystem::path& file : question->keptFor) {
        const std::string shown =
            file.empty() ? vornText("a file an older version did not name", "eski bir sürümün adını vermediği bir dosya",
                                    std::nullopt, language)
                         : "“" + file.string() + "”";
        files += (files.empty() ? "" : ", ") + shown;
    }
    const std::string text = vornText(
        "When the vault was locked, your changes to " + question->names + " could not be written and were kept for " +
            files + ". That file is no longer there, or holds another vault now. Write them into the vault open now, "
            "or discard them?",
        "Kasa kilitlenirken " + question->names + " üzerindeki değişiklikleriniz yazılamadı ve " + files +
            " için saklandı. O dosya artık orada değil ya da şimdi başka bir kasayı tutuyor. Şimdi açık olan kasaya "
            "yazılsınlar mı, yoksa atılsınlar mı?",
        std::nullopt, language);
    // Names items and paths: outside text, shown with its controls spelled out.
    box->setInformativeText(VornWidgetText::itemText(text));
    QPushButton* takeIn = box->addButton(
        KeloStudioStyle::text("Write Into This Vault", "Bu Kasaya Yaz", language), QMessageBox::AcceptRole);
    takeIn->setObjectName(QStringLiteral("keptChange.takeIn"));
    QPushButton* discard = box->addButton(
        KeloStudioStyle::text("Discard Changes", "Değişiklikleri At", language), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("keptChange.discard"));
    QPushButton* later = box->addButton(
        KeloStudioStyle::text("Decide Later", "Sonra Karar Ver", language), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("keptChange.later"));
    box->setDefaultButton(takeIn);
    box->setEscapeButton(later);
    QObject::connect(box, &QMessageBox::finished, this, [this, box, takeIn, discard] {
        if (m_keptChangeQuestion != box || !m_viewModel.session().keptChangeQuestion()) {
            return;
        }
        QAbstractButton* clicked = box->clickedButton();
        if (clicked == takeIn) {
            m_viewModel.session().takeInAstrayChanges();
        } else if (clicked == discard) {
            m_viewModel.session().discardAstrayChanges();
        } else {
            m_viewModel.session().postponeKeptChangeQuestion();
        }
    });
    m_keptChangeQuestion = box;
    box->open();
}

void MainKeloStudioView::refreshToast()
{
    const auto& message = m_viewModel.context().toastMessage();
    if (!message) {
        delete m_toast;
        m_toast = nullptr;
        placeOverlays();
        return;
    }
    // Toasts name items ("Copied <title> Password"): outside text, shown with its controls spelled out.
    const QString text = VornWidgetText::itemText(*message);
    const bool fresh = m_toast == nullptr;
    if (fresh) {
        m_toast = new VornToastBanner(text, m_viewModel.context().toastIsError(), this);
        m_toast->show();
    } else {
        m_toast->setMessage(text, m_viewModel.context().toastIsError());
    }
    m_toast->raise();
    if (fresh) {
        // Slides up from below the bottom edge.
        m_toastSlide->stop();
        m_toastSlide->setStartValue(0.0);
        m_toastSlide->setEndValue(1.0);
        m_toastSlide->start();
    }
    placeOverlays();
}

bool MainKeloStudioView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        placeOverlays();
    }
    return handled;
}

bool MainKeloStudioView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_retiringSheets.isEmpty() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        // The studio paints all it has to in this one pass; the deletion waits for the event loop, after it.
        deleteRetiredSheets();
    }
    // The countdown banner shows, hides and changes its width by itself; keep it centred above the toast.
    if (watched == m_clipboardOverlay &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::LayoutRequest)) {
        if (event->type() == QEvent::Show) {
            // A new countdown slides up from the bottom edge.
            m_overlaySlide->stop();
            m_overlaySlide->start();
        }
        placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}

void MainKeloStudioView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void MainKeloStudioView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_titlebarObserved) {
        m_titlebarObserved = true;
        vornUnifiedTitlebarWindow(window(), VornUnifiedTitlebarMode::unifiedHeader, titlebarFullscreenLeading,
                                  titlebarTrafficLightGap);
    }
    applyTitlebarMetrics();
}

void MainKeloStudioView::applyTitlebarMetrics()
{
    const VornUnifiedTitlebarMetrics metrics =
        VornUnifiedTitlebarMetrics::measure(*window(), titlebarFullscreenLeading, titlebarTrafficLightGap);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* bar = dynamic_cast<VornHeaderBar*>(child)) {
            bar->setMetrics(metrics);
        }
    }
}

void MainKeloStudioView::placeOverlays()
{
    const int maximumWidth = std::max(0, width() - 32);
    int bottom = height() - overlayBottomPadding;
    if (m_toast != nullptr) {
        const QSize hint = m_toast->sizeHint();
        const int toastWidth = std::min(hint.width(), maximumWidth);
        const double shown = m_toastSlide->state() == QAbstractAnimation::Running
                                 ? m_toastSlide->currentValue().toDouble()
                                 : 1.0;
        const int offset = static_cast<int>((1.0 - shown) * (hint.height() + overlayBottomPadding));
        m_toast->setGeometry((width() - toastWidth) / 2, bottom - hint.height() + offset, toastWidth, hint.height());
        m_toast->raise();
        bottom -= hint.height() + overlaySpacing;
    }
    if (m_clipboardOverlay->isShowing()) {
        const QSize hint = m_clipboardOverlay->sizeHint();
        const int overlayWidth = std::min(hint.width(), maximumWidth);
        const double shown = m_overlaySlide->state() == QAbstractAnimation::Running
                                 ? m_overlaySlide->currentValue().toDouble()
                                 : 1.0;
        const int offset = static_cast<int>((1.0 - shown) * (height() - bottom + hint.height()));
        m_clipboardOverlay->setGeometry((width() - overlayWidth) / 2, bottom - hint.height() + offset, overlayWidth,
                                        hint.height());
        m_clipboardOverlay->raise();
    }
}
