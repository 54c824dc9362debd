#pragma once

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioToolsSupport.h"

#include <QtCore/QObject>

class KeloStudioEditorSheet;
class KeloStudioItems;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class KeloStudioTools;

// The URL and suite commands: each is planned from the session and the items, then carried out on the parts it
// names (lock, page, search, copy, new item, audit, SSH lists, runner bundle) and the application's callbacks.
class KeloStudioCommands final : public QObject {
    Q_OBJECT

public:
    KeloStudioCommands(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                       KeloStudioSession& session, KeloStudioItems& items, KeloStudioEditorSheet& editorSheet,
                       KeloStudioTools& tools, QObject* parent = nullptr);

    void handleURLCommand(const KeloURLCommand& command);
    void handleSuiteCommand(const VornSuiteCommandEnvelope& envelope);

private:
    void carryOut(const KeloCommandPlan& plan);

    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioTools& m_tools;
};
