#pragma once
// CMainFrame: the main window. It lives for the whole run and owns the manager session, the
// queue model, the tool bar with the manager box, the status bar and the two panes. It builds
// the frame and routes commands: the connection flow decides what the session's events do to
// it, the queue actions and the tree's own handling do the rest.

#include "control/connection_flow.h"
#include "control/live_poll.h"
#include "control/queue_actions.h"
#include "control/queue_selection.h"
#include "details/details_host.h"
#include "details/failure_reasons.h"
#include "net/job_progress_cache.h"
#include "net/manager_session.h"
#include "net/queue_model.h"
#include "platform/prompter.h"
#include "platform/window_timers.h"
#include "settings/settings.h"
#include "tree/tree_host.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <string>

class ActivityMonitorSwitch;
class ConnectionWatch;
class DesktopNotifications;
class CClockStatusBar;
class KeyboardSplit;
class WaitTurn;
class CManagerToolBar;
class CServerTree;
class CTabCtrlView;
class QAction;
class QMenu;
class QSplitter;

class CMainFrame : public QMainWindow,
                   public ConnectionHost,
                   public DetailsHost,
                   public ActionsHost,
                   public TreeHost {
  public:
    // The settings file path is fixed here, from the working directory at this moment.
    explicit CMainFrame(Prompter* prompter = nullptr);
    ~CMainFrame() override;

    // Before Create: the manager the command line names (HOST or HOST:PORT, as the manager box
    // takes it), connected to at start in place of the automatic connection.
    void ConnectAtStart(const std::string& manager);
    // Reads the settings, builds the bars and panes and posts the start-up commands. false
    // when a part could not be created.
    bool Create();
    // Shows the window with its saved placement.
    void ActivateFrame();

    // --- commands ---
    void OnConnect();
    void OnPrivateCommand(int id); // ids::kFocusManagerBox and ids::kAutoConnect
    void OnDelete();
    void OnActivateDeactivate();
    void OnDeleteEntireQueue();
    void OnRetryFailedServers();
    void OnProperties();
    void OnPreferences();
    void OnReport();
    void OnLocalServerActivityMonitor();
    void OnRefresh();
    void OnExpandAll();
    void OnCollapseAll();
    void OnToggleToolBar();
    void OnToggleStatusBar();
    void OnAppAbout();
    // Loads the queue again; the tree and the other views rebuild themselves as it lands.
    void RebuildQueueTree();
    // Applies the enabling rules to every command.
    void UpdateCommandUI() override;

    // --- the parts the window holds, for the tests, the benchmarks and the screenshot tour;
    // the panes and dialogs are handed what they need and never reach up here ---
    ManagerSession& Session() { return session_; }
    QueueModel& Model() { return model_; }
    CServerTree* Tree() { return tree_; }
    CTabCtrlView* Details() { return details_; }
    CManagerToolBar* ToolBar() { return toolBar_; }
    CClockStatusBar* StatusBar() { return statusBar_; }
    QSplitter* Splitter() { return splitter_; }
    WindowTimers& Timers() { return timers_; }
    JobProgressCache& Progress() { return progress_; }
    DesktopNotifications& Notifications() { return *notifications_; }
    QAction* Action(int id) const;
    const std::string& SettingsPath() const { return settingsPath_; }
    const Settings& StoredSettings() const { return settings_; }
    const Preferences& Prefs() const { return settings_.preferences; }
    int SelectedItemKind() const { return selection_.kind; }
    // What the selected tree item stands for.
    const QueueSelection& Selection() const { return selection_; }
    bool ToolBarShown() const { return settings_.toolBar; }
    bool StatusBarShown() const { return settings_.statusBar; }
    bool ActionInProgress() const { return actionInProgress_; }
    // Set around deletions and drags: the auto-refresh timer skips its ticks meanwhile.
    void SetActionInProgress(bool on) override { actionInProgress_ = on; }
    // The details pane is the active view (the operator clicked into it last).
    bool DetailsActive() const { return detailsActive_; }

    // --- ConnectionHost (also what the panes use) ---
    std::string ManagerBoxText() override;
    void FocusManagerBox() override;
    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void SetWaitCursor(bool wait) override;
    std::vector<std::string> ManagerHistory() override;
    void AddManagerHistory(const std::string& name) override;
    LoadProgress& LoadDisplay() override;
    void SelectTreeRoot() override;
    void OpenActivityMonitorIfWanted() override;
    std::string Title() override;
    void SetTitle(const std::string& title) override;
    void StopAutoRefresh() override;
    void RestoreConnectButton() override;
    void SetSelectedItemKind(int kind) override;
    void ClearDetailsList() override;
    void CloseActivityMonitor() override;
    void DeleteAllTreeItems() override;
    void StartReconnectTimer(int milliseconds) override;
    void StopReconnectTimer() override;
    void ShowStale(const std::string& text) override;
    void ClearStale() override;
    void ReloadKeepingView() override { OnRefresh(); }

    // --- DetailsHost ---
    void ReturnFocusToTree() override;
    void SelectJobItem(const std::string& job) override;
    // The tree's pop-up menu for a job of the jobs table: its entries follow the window's
    // rules for that job, and the command chosen acts on it, not on the tree's selection.
    void ShowJobMenu(const std::string& job, const QPoint& global) override;

    // --- ActionsHost and TreeHost ---
    QueueSelection CurrentSelection() override;
    void Refresh() override { OnRefresh(); }
    void ArmPostDeletionRefresh() override;
    void OpenServerProperties(std::optional<uint32_t> serverId) override;
    int32_t ReadOnly() override { return session_.ReadOnly(); }
    bool DropBefore() override { return settings_.preferences.drop == DropPosition::Before; }
    bool SessionExists() override { return session_.SessionExists(); }
    void TreeSelectionChanged(const QueueSelection& selection) override {
        OnTreeSelectionChanged(selection);
    }
    int SendJobOrder(const std::vector<int32_t>& ids) override;
    bool CommandEnabled(int commandId) override;
    void ShowStatus(std::string_view text) override;
    void FilterApplied(int shown, int total) override;
    QString CommandText(int commandId) override;
    void RunCommand(int commandId) override { Dispatch(commandId); }

    // The local activity monitor's switch and window.
    ActivityMonitorSwitch& ActivityMonitor() { return *monitor_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PreCreateWindow();
    bool OnCreateClient();
    void OnCreate();
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, int id, const QString& text);
    void Dispatch(int id);
    // A command that arrives by an accelerator: refused while disabled.
    void Accelerate(int id);
    void OnTimer(int id);
    // The jobs a command acts on when they are many: the jobs table's selection while the
    // table has the focus (or its pop-up menu's); empty when the tree's selection is what counts.
    std::vector<std::string> CommandJobs() const;
    // The names of the model's jobs at these indices, skipping any the model no longer has.
    std::vector<std::string> JobNames(const std::vector<int>& jobs) const;
    // The jobs Retry Failed Servers is for: `commandJobs` (CommandJobs' answer), or when none
    // the job the tree's selection is in.
    std::vector<std::string> RetryJobs(std::vector<std::string> commandJobs);
    // One tick of the live updates, unless an action or a drag is under way.
    void OnProgressTick();
    // (Re)starts the live updates' timer for the preference's period; 0 stops it.
    void StartProgressTimer();
    void OnTreeSelectionChanged(const QueueSelection& selection);
    void OnManagerTextChanged(const std::string& text);
    void OnFilterChanged(const std::string& text);
    // Ctrl+F: into the jobs filter from the tree or the jobs table; in a Log File tab last
    // clicked or holding the focus, the log's find bar.
    void OnFind();
    void OnDestroy();
    // A notice's default action: the window comes up, on the job the notice names.
    void ShowNotifiedJob(const std::string& job);

    std::string settingsPath_;
    // what the settings file holds, kept up to date where the window is its only owner
    Settings settings_;
    QueueSelection selection_;
    // While a command chosen in the jobs table's pop-up menu runs: the job it is for, and all
    // the jobs when it was chosen for a selection of many.
    std::optional<QueueSelection> commandSelection_;
    std::optional<std::vector<std::string>> commandJobs_;
    bool actionInProgress_ = false;
    bool postDeletionRefresh_ = false;
    std::optional<std::string> startManager_;
    bool destroyed_ = false;
    // the title before "Disconnected from ..." was shown in it
    std::optional<QString> titleBeforeStale_;
    bool waitCursor_ = false;
    bool detailsActive_ = false;

    QueueModel model_;
    ManagerSession session_;
    ConnectionFlow flow_;
    JobProgressCache progress_;
    FailureReasons reasons_;
    LivePoll livePoll_;
    std::unique_ptr<Prompter> ownPrompter_;
    Prompter* prompter_;

    CManagerToolBar* toolBar_ = nullptr;
    CClockStatusBar* statusBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    CServerTree* tree_ = nullptr;
    CTabCtrlView* details_ = nullptr;
    // slot 5, retargeted between ids::kDeactivate and ids::kActivate
    QAction* toolActivate_ = nullptr;
    std::map<int, QAction*> actions_;
    std::unique_ptr<KeyboardSplit> split_;
    WaitTurn* waitTurn_ = nullptr; // a child of the window
    std::unique_ptr<QueueActions> queueActions_;
    std::unique_ptr<ActivityMonitorSwitch> monitor_;
    ConnectionWatch* watch_ = nullptr; // a child of the window
    WindowTimers timers_;
    // follows the model, the progress answers and the session: goes before them
    std::unique_ptr<DesktopNotifications> notifications_;
};
