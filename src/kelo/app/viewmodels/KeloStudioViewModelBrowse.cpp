/*
 * Passes requests to open a web page or pick a file on to ports that may be absent, calling
 * touchActivity() before trying them. A page that fails to open gives an error toast and false; a
 * file choice without a result returns nullopt, with no toast.
 */
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

bool KeloStudioViewModel::openWebURL(std::string_view url)
{
    touchActivity();
    // The opener itself refuses every scheme but http and https.
    if (m_ports.urlOpener && m_ports.urlOpener->open(url)) {
        return true;
    }
    showToast(t("Could not open the page: no web browser or link handler is available.",
                "Sayfa açılamadı: web tarayıcısı ya da bağlantıyı açacak bir uygulama yok."),
              true);
    return false;
}

std::optional<KeloStudioViewModel::Path> KeloStudioViewModel::chooseFileToOpen(
    const VornFileDialogs::OpenRequest& request)
{
    touchActivity();
    if (!m_ports.fileDialogs) {
        return std::nullopt;
    }
    std::optional<Path> chosen = m_ports.fileDialogs->chooseFile(request);
    // An empty path counts as no choice, so a returned value is never an empty path.
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<KeloStudioViewModel::Path> KeloStudioViewModel::chooseFileToSave(
    const VornFileDialogs::SaveRequest& request)
{
    touchActivity();
    if (!m_ports.fileDialogs) {
        return std::nullopt;
    }
    // Yields only a path; this method writes nothing there itself.
    std::optional<Path> chosen = m_ports.fileDialogs->chooseSaveLocation(request);
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    return chosen;
}
