#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "kelo/app/views/studio/KeloStudioURLOpener.h"

KeloStudioURLOpener::KeloStudioURLOpener(KeloStudioViewModel& viewModel)
    : m_viewModel(viewModel)
{
}

bool KeloStudioURLOpener::openChecked(const std::string& url)
{
    return m_viewModel.settingsAndLinks().openWebURL(url);
}
