/*
 * Builds the main window and joins its parts: the tree and the details pane show one queue model,
 * the session fills that model, and the window passes events between them. Menu entries, shortcuts
 * and the jobs table's menu end in Dispatch, after which UpdateCommandUI works out again what is
 * enabled. The window is also the host that the connection flow and the queue actions call back
 * for focus, messages, timers and the selection. Create has to succeed before the rest is used,
 * because it makes the widgets the other methods reach without checking. OnDestroy saves the
 * settings and closes the session once.
 */
#include "main_frame.h"

#include "app/about_dlg.h"
#include "app/clock_status_bar.h"
#include "app/connection_watch.h"
#include "app/keyboard_split.h"
#include "app/manager_tool_bar.h"
#include "app/message_box_prompter.h"
#include "app/preferences_dlg.h"
#include "app/wait_turn.h"
#include "control/server_properties_dlg.h"
#include "details/job_overview.h"
#include "details/jobs_table_view.h"
#include "details/tab_ctrl_view.h"
#include "monitor/activity_monitor_dlg.h"
#include "monitor/activity_monitor_switch.h"
#include "notify/desktop_notifications.h"
#include "report/report_command.h"
#include "res/icons.h"
#include "res/resource_ids.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
const char* const kTitle = "Ovra Queue Manager";
// The smallest window a restored placement gets: the bars and both panes still usable.
constexpr int kMinimumWidth = 400;
constexpr int kMinimumHeight = 300;
// The first window's size, before the settings file has a placement.
constexpr int kFirstWidth = 960;
constexpr int kFirstHeight = 640;
} // namespace

CMainFrame::CMainFrame(Prompter* prompter)
    : session_(model_), flow_(session_, *this), progress_(model_), reasons_(model_),
      livePoll_(session_, model_, progress_, reasons_), prompter_(prompter),
      timers_(this, [this](int id) { OnTimer(id); }) {
    // A caller may supply its own prompter and keeps ownership of it; without one the window makes
    // a message box prompter and owns that.
    if (prompter_ == nullptr) {
        ownPrompter_ = std::make_unique<MessageBoxPrompter>(this);
        prompter_ = ownPrompter_.get();
    }
    queueActions_ =
        std::make_unique<QueueActions>(session_, model_, *prompter_, *this, settings_.preferences);
    // The monitor reports its state through this callback, so the menu's check mark follows it
    // however it was opened or closed. Action gives null until BuildMenus has run, hence the test.
    monitor_ = std::make_unique<ActivityMonitorSwitch>([this](bool on) {
        if (QAction* a = Action(ids::kActivityMonitor)) {
            a->setChecked(on);
        }
    });
    settingsPath_ = SettingsFilePath(QDir::currentPath().toStdString(),
                                     QCoreApplication::applicationFilePath().toStdString());
    // The reads at start, the save at close and the report command use this same path.
    session_.SetSettingsFile(settingsPath_);
    setWindowTitle(kTitle);
    setWindowIcon(ApplicationIcon());
}

// Members are destroyed before the QObject base deletes the child widgets. Whatever links a child
// to a member is therefore cut here, while both exist. The null checks cover a window whose Create
// never ran or stopped early.
CMainFrame::~CMainFrame() {
    delete watch_; // it listens to the session, a member that goes before the children
    watch_ = nullptr;
    // focus changes go on while the panes are destroyed, after the members they would consult
    QObject::disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The panes are Qt children, destroyed after the members: the tree stops following the
    // model while both still stand.
    if (tree_ != nullptr) {
        tree_->Detach();
    }
    if (details_ != nullptr) {
        details_->Detach();
    }
    // Override cursors are a stack that belongs to the application, so one left behind would
    // outlast this window.
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
    }
    qApp->removeEventFilter(this);
}

// Gives null for an id that AddCommand never registered. The tool bar's Activate/Deactivate button
// is not in this map; it is reached through toolActivate_.
QAction* CMainFrame::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// --- start-up ---------------------------------------------------------------------------

void CMainFrame::ConnectAtStart(const std::string& manager) {
    // The name is only stored. OnCreateClient is what reads it, so this call has to come before
    // Create to have an effect.
    startManager_ = manager;
}

// The order matters: the first settings phase, then the widgets, then their restored state, and
// only after that the links to the session and model. The event filter and the turn handler come
// near the end because they reach into widgets made earlier. On false, the window is not usable.
bool CMainFrame::Create() {
    // The raster paint engine cuts every fill taller than a few dozen lines into parts for the
    // global thread pool, and waits for them: a thread woken for each part, a dozen for one
    // scroll bar. The program gives the pool nothing else, and its fills are small: one pool
    // thread takes the parts in a row, woken once a fill.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    PreCreateWindow();
    if (!OnCreateClient()) {
        return false;
    }
    OnCreate();
    details_->SetJobsTabLast(settings_.jobsTable.lastTab);
    details_->JobsTable()->RestoreLayout(settings_.jobsTable.layout);
    details_->Attach(session_, model_, *this, &reasons_, &progress_);
    // what the commands act on follows the jobs table's selection while it has the focus
    connect(details_->JobsTable()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommandUI(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandUI(); });
    // A negative entry stands for the job's own row; other values pick one of the job's servers.
    tree_->Items()->SetTipText([this](int job, int entry) {
        return entry < 0 ? JobTipText(model_, job, &progress_)
                         : ServerTipText(model_, job, entry, &reasons_);
    });
    details_->OnInitialUpdate();
    // The focus request is queued, so it runs from the event loop after the current call has
    // returned and is not overridden by the rest of the start-up.
    tree_->OnInitialUpdate([this] {
        QMetaObject::invokeMethod(
            this, [this] { OnPrivateCommand(ids::kFocusManagerBox); }, Qt::QueuedConnection);
    });
    // Installed this late because eventFilter uses split_ and toolBar_ without a null check, and
    // as an application-wide filter it starts to see events at once.
    qApp->installEventFilter(this);
    // The parent would delete it too late, after session_ is gone, so the destructor deletes it by
    // hand.
    watch_ = new ConnectionWatch(session_, this);
    flow_.SetReconnect(settings_.preferences.reconnect);
    notifications_ = std::make_unique<DesktopNotifications>(
        model_, session_, reasons_, progress_, settings_.preferences,
        [this](const std::string& job) { ShowNotifiedJob(job); },
        [this](const QString& text) {
            // while reconnecting the status bar already tells the loss, with its countdown
            if (!flow_.Reconnecting()) {
                statusBar_->MessagePane()->setText(text);
            }
        });
    waitTurn_ = new WaitTurn(this);
    waitTurn_->SetBeforeTurn([this] {
        if (statusBar_ != nullptr) {
            statusBar_->ShowHeldPosition();
        }
    });
    waitTurn_->Install();
    UpdateCommandUI();
    return true;
}

// This phase is read before there are widgets. The port goes to the session here so that it is in
// place before the connect queued in OnCreateClient can run.
void CMainFrame::PreCreateWindow() {
    ReadSettings(settingsPath_, SettingsPhase::PreCreate, settings_);
    session_.SetManagerPort(settings_.managerPort);
}

// Makes the action, ties its trigger to Dispatch and registers it under its id. The command's
// string holds the status tip and the tool tip with a newline between: "A\nB" gives A and B, while
// plain "A" serves as both. The id is also stored as the action's data.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(id);
    const QStringList strings = QString(CommandString(id)).split('\n');
    action->setStatusTip(strings.value(0));
    action->setToolTip(strings.value(1, strings.value(0)));
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    if (menu != nullptr) {
        menu->addAction(action);
    }
    actions_[id] = action;
    return action;
}

// The key names in the entries are plain label text. The keys themselves work through the
// shortcuts made further down, so a changed key has to be changed in both places.
void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    AddCommand(file, ids::kProperties, "&Properties...       Alt-Enter");
    AddCommand(file, ids::kPreferences, "Pre&ferences...");
    file->addSeparator();
    AddCommand(file, ids::kReport, "&Report...");
    file->addSeparator();
    AddCommand(file, ids::kExit, "E&xit                    Alt-F4");

    QMenu* view = menuBar()->addMenu("&View");
    AddCommand(view, ids::kToolBar, "&Tool Bar")->setCheckable(true);
    AddCommand(view, ids::kStatusBar, "&Status Bar")->setCheckable(true);
    AddCommand(view, ids::kSplit, "S&plit");
    view->addSeparator();
    AddCommand(view, ids::kActivityMonitor, "&Local Server Activity Monitor")->setCheckable(true);
    view->addSeparator();
    AddCommand(view, ids::kExpandAll, "&Expand All");
    AddCommand(view, ids::kCollapseAll, "&Collapse All");
    view->addSeparator();
    AddCommand(view, ids::kRefresh, "&Refresh        F5");

    QMenu* actions = menuBar()->addMenu("&Actions");
    AddCommand(actions, ids::kConnect, "&Connect");
    actions->addSeparator();
    AddCommand(actions, ids::kDeactivate, "&Activate/Deactivate");
    AddCommand(actions, ids::kRetryFailed, "&Retry Failed Servers");
    AddCommand(actions, ids::kDelete, "&Delete");
    AddCommand(actions, ids::kDeleteQueue, "Delete Entire &Queue");

    QMenu* help = menuBar()->addMenu("&Help");
    AddCommand(help, ids::kAbout, "&About Queue Manager...");

    // The state is worked out again as a menu opens, so its entries match the model at that moment
    // and not at the last command.
    for (QMenu* menu : {file, view, actions, help}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
    }

    // the accelerator table; "+" and "-" are typed characters, caught in eventFilter
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_F4), ids::kExit},
        {QKeySequence(Qt::Key_F5), ids::kRefresh},
        {QKeySequence(Qt::ALT | Qt::Key_Return), ids::kProperties},
        {QKeySequence(Qt::ALT | Qt::Key_Enter), ids::kProperties},
    };
    // The keys go through Accelerate and not through the action's own shortcut property: Qt would
    // ignore the key of an action that was disabled at the last update, even if it could run by
    // now.
    for (const auto& [sequence, id] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, id = id] { Accelerate(id); });
    }
    // Ctrl+F: the jobs filter, from the tree or the jobs table; the find bar in a log
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] { OnFind(); });
}

bool CMainFrame::OnCreateClient() {
    // The menus come first because the tool bar's buttons reuse their actions; Action would give
    // null before this.
    BuildMenus();

    toolBar_ = new CManagerToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    Action(ids::kConnect)->setIcon(ToolBarImage(0));
    // the tool bar's own Activate/Deactivate button: the tree retargets it between two ids
    toolActivate_ = new QAction(ToolBarImage(1), "Deactivate", this);
    toolActivate_->setData(ids::kDeactivate);
    toolActivate_->setStatusTip("Deactivate");
    toolActivate_->setToolTip("Deactivate");
    // This button skips Dispatch, so it refreshes the command state itself after acting.
    connect(toolActivate_, &QAction::triggered, this, [this] {
        OnActivateDeactivate();
        UpdateCommandUI();
    });
    Action(ids::kDelete)->setIcon(ToolBarImage(2));
    Action(ids::kProperties)->setIcon(ToolBarImage(3));
    Action(ids::kRefresh)->setIcon(ToolBarImage(4));
    // slots 3-4, 7-8 and 10-11 are two separators each: a double gap between the groups
    toolBar_->SetButton(2, Action(ids::kConnect));
    toolBar_->addSeparator();
    toolBar_->addSeparator();
    toolBar_->SetButton(5, toolActivate_);
    toolBar_->SetButton(6, Action(ids::kDelete));
    toolBar_->addSeparator();
    toolBar_->addSeparator();
    toolBar_->SetButton(9, Action(ids::kProperties));
    toolBar_->addSeparator();
    toolBar_->addSeparator();
    toolBar_->SetButton(12, Action(ids::kRefresh));
    // These callbacks refer to tree_ and other widgets made further down. They are looked up when
    // the callback runs, not when it is set.
    toolBar_->onEnter = [this] { OnConnect(); };
    toolBar_->onEscape = [this] { tree_->setFocus(); };
    toolBar_->onManagerTextChanged = [this](const std::string& text) {
        OnManagerTextChanged(text);
    };
    toolBar_->onFilterChanged = [this](const std::string& text) { OnFilterChanged(text); };

    ReadSettings(settingsPath_, SettingsPhase::Client, settings_);
    for (const std::string& name : settings_.managers) {
        toolBar_->AddManagerSorted(name);
    }
    // The last manager connected to is offered with Connect enabled. Otherwise the first name of
    // the history is shown, or an empty field, with Connect disabled, which also keeps the
    // automatic connect below from starting.
    if (!settings_.lastConnection.empty()) {
        toolBar_->SetManagerText(settings_.lastConnection);
        flow_.SetConnectEnabled(true);
    } else {
        if (toolBar_->ManagerBox()->count() > 0) {
            toolBar_->ManagerBox()->setCurrentIndex(0);
        } else {
            toolBar_->ManagerBox()->setEditText(QString());
        }
        flow_.SetConnectEnabled(false);
    }

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QString("splitter%1").arg(ids::kFirstPane));
    splitter_->setChildrenCollapsible(true);
    tree_ = new CServerTree(splitter_);
    details_ = new CTabCtrlView(splitter_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(details_);
    // Stretch 0 for the tree and 1 for the details: when the window is resized, the details pane
    // takes the difference and the tree keeps its width.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    tree_->setMinimumWidth(0);
    // The details pane gets what the saved width leaves: 250 of 960 leaves 710. The lower bound of
    // 1 keeps the second size positive when the saved width is larger than the present window.
    splitter_->setSizes({settings_.splitWidth, std::max(1, width() - settings_.splitWidth)});
    setCentralWidget(splitter_);
    split_ = std::make_unique<KeyboardSplit>(splitter_);
    tree_->Attach(model_, *this);

    statusBar_ = new CClockStatusBar(this);
    setStatusBar(statusBar_);

    for (int i = 0; i < 3; ++i) {
        details_->Tabs()->insertTab(i, QString());
    }

    // The rate is in minutes and the timer in milliseconds: 5 becomes 300000.
    if (settings_.preferences.autoRefresh) {
        timers_.SetTimer(ids::kAutoRefreshTimer, settings_.preferences.refreshRate * 60000);
    }
    StartProgressTimer();
    // The name from the command line replaces the last connection put into the box above.
    if (startManager_) {
        toolBar_->SetManagerText(*startManager_);
        flow_.SetConnectEnabled(true);
    }
    // A name from the command line connects even with the preference off; the preference in turn
    // needs a last connection, which is what enabled Connect. The call is queued so that it runs
    // after Create has finished attaching the panes.
    if (startManager_ || (settings_.preferences.autoConnect && flow_.ConnectEnabled())) {
        QMetaObject::invokeMethod(
            this, [this] { OnPrivateCommand(ids::kAutoConnect); }, Qt::QueuedConnection);
    }
    return true;
}

void CMainFrame::OnCreate() {
    // The saved state is applied directly. Going through the toggle handlers would flip the
    // settings instead of showing them.
    Action(ids::kStatusBar)->setChecked(settings_.statusBar);
    statusBar_->setVisible(settings_.statusBar);
    Action(ids::kToolBar)->setChecked(settings_.toolBar);
    toolBar_->setVisible(settings_.toolBar);
    Action(ids::kActivityMonitor)->setChecked(monitor_->On());
    statusBar_->Timers().SetTimer(ids::kClockTimer, 1000);
}

void CMainFrame::ActivateFrame() {
    ReadSettings(settingsPath_, SettingsPhase::Placement, settings_);
    const WindowPlacement& p = settings_.placement;
    const QRect free = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    if (!p.present) {
        // The system's default placement: a window of a useful size in the middle of the free
        // area, never larger than it (a scaled desktop may have fewer pixels than the size
        // asked for). The tenth kept back leaves room for the window manager's frame.
        const int w = std::min(kFirstWidth, free.width() * 9 / 10);
        const int h = std::min(kFirstHeight, free.height() * 9 / 10);
        // On a free area of 1024x768 the limits are 921 and 691, so the window becomes 921x640,
        // placed 51 pixels from the left edge and 64 from the top.
        setGeometry(free.left() + (free.width() - w) / 2, free.top() + (free.height() - h) / 2, w,
                    h);
        show();
        return;
    }
    // The file's rectangle may come from another desktop, or be damaged: the window goes
    // where a window manager would put it on this one.
    const WindowRect r = FitOnDesktop(
        p.rect,
        WindowRect{free.left(), free.top(), free.left() + free.width(), free.top() + free.height()},
        kMinimumWidth, kMinimumHeight);
    // WindowRect holds edges, with right being left plus width, so a subtraction gives the size
    // back.
    setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Both state flags are set for a window that was maximized before it was minimized, so that
    // restoring it brings it back maximized. The attribute that keeps it from taking the
    // activation is dropped right after show(), so later shows activate the window as usual.
    if (p.minimize) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        setWindowState(p.maximize ? (Qt::WindowMinimized | Qt::WindowMaximized)
                                  : Qt::WindowMinimized);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else if (p.maximize) {
        showMaximized();
    } else {
        showNormal();
    }
}

// --- commands ---------------------------------------------------------------------------

void CMainFrame::Dispatch(int id) {
    // One place for the window's commands, whatever triggered them. Unknown ids fall through
    // without effect, and the state of the commands is refreshed after each one.
    switch (id) {
    case ids::kConnect:
        OnConnect();
        break;
    case ids::kDelete:
        OnDelete();
        break;
    case ids::kDeactivate:
    case ids::kActivate:
        OnActivateDeactivate();
        break;
    case ids::kToolBar:
        OnToggleToolBar();
        break;
    case ids::kStatusBar:
        OnToggleStatusBar();
        break;
    case ids::kRefresh:
        // a rebuild under a drag would leave its release nothing to drop
        if (!tree_->Dragging()) {
            OnRefresh();
        }
        break;
    case ids::kExpandAll:
        OnExpandAll();
        break;
    case ids::kCollapseAll:
        OnCollapseAll();
        break;
    case ids::kSplit:
        // This starts the tracking and returns at once; the keys that follow reach the split
        // through eventFilter.
        split_->Begin();
        break;
    case ids::kActivityMonitor:
        OnLocalServerActivityMonitor();
        break;
    case ids::kDeleteQueue:
        OnDeleteEntireQueue();
        break;
    case ids::kRetryFailed:
        OnRetryFailedServers();
        break;
    case ids::kProperties:
        OnProperties();
        break;
    case ids::kPreferences:
        OnPreferences();
        break;
    case ids::kReport:
        OnReport();
        break;
    case ids::kAbout:
        OnAppAbout();
        break;
    case ids::kExit:
        // Closing runs OnDestroy, which sets destroyed_, so the update after this switch returns
        // without touching the emptied views.
        close();
        break;
    default:
        break;
    }
    UpdateCommandUI();
}

// A key can arrive without a menu having been opened, so the enabled state may be out of date. It
// is brought up to date first, and a command that cannot run now ignores its key.
void CMainFrame::Accelerate(int id) {
    UpdateCommandUI();
    QAction* action = Action(id);
    if (action != nullptr && action->isEnabled()) {
        action->trigger();
    }
}

// Takes the calls that Create and OnCreateClient queued for the event loop.
void CMainFrame::OnPrivateCommand(int id) {
    if (id == ids::kFocusManagerBox) {
        toolBar_->ManagerBox()->lineEdit()->selectAll();
        toolBar_->ManagerBox()->setFocus();
    } else if (id == ids::kAutoConnect) {
        OnConnect();
    }
}

void CMainFrame::OnConnect() {
    flow_.OnConnect();
    UpdateCommandUI();
}

// Names the jobs a command acts on, by precedence: those fixed by ShowJobMenu for the command it
// is running, then the jobs table's selection while the table is shown and has the focus. An empty
// result tells the caller to fall back on the current single selection.
std::vector<std::string> CMainFrame::CommandJobs() const {
    if (commandJobs_) {
        return *commandJobs_;
    }
    // the jobs table's selection, while the table has the focus
    CJobsTableView* table = details_ != nullptr ? details_->JobsTable() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (table == nullptr || !details_->JobsShown() ||
        (focus != table && !table->isAncestorOf(focus))) {
        return {};
    }
    return JobNames(table->SelectedJobs());
}

// Positions in the model can shift when the queue is loaded again, so commands carry names. A
// position outside the present model is dropped, which means the result can be shorter than the
// input.
std::vector<std::string> CMainFrame::JobNames(const std::vector<int>& jobs) const {
    std::vector<std::string> names;
    for (const int job : jobs) {
        if (job >= 0 && job < model_.JobCount()) {
            names.emplace_back(FieldText(model_.Job(job).record.name));
        }
    }
    return names;
}

// With no jobs given, the current selection decides. A selected server counts as its job, so the
// retry then covers that job's failed servers and not just the selected one.
std::vector<std::string> CMainFrame::RetryJobs(std::vector<std::string> commandJobs) {
    std::vector<std::string> jobs = std::move(commandJobs);
    if (jobs.empty()) {
        const QueueSelection s = CurrentSelection();
        if (s.kind == kKindJob || s.kind == kKindServer) {
            jobs.push_back(s.jobName);
        }
    }
    return jobs;
}

// Several jobs take the list path; without a list, QueueActions works from the single selection it
// gets from this window.
void CMainFrame::OnDelete() {
    if (const std::vector<std::string> jobs = CommandJobs(); !jobs.empty()) {
        queueActions_->DeleteJobs(jobs);
        return;
    }
    queueActions_->OnDelete();
}

void CMainFrame::OnActivateDeactivate() {
    if (const std::vector<std::string> jobs = CommandJobs(); !jobs.empty()) {
        queueActions_->ActivateDeactivateJobs(jobs);
        return;
    }
    queueActions_->OnActivateDeactivate();
}

void CMainFrame::OnRetryFailedServers() {
    queueActions_->RetryFailedServers(RetryJobs(CommandJobs()));
}

void CMainFrame::OnDeleteEntireQueue() {
    queueActions_->OnDeleteEntireQueue();
}

void CMainFrame::OnProperties() {
    queueActions_->OnProperties();
}

void CMainFrame::OnPreferences() {
    const Preferences before = settings_.preferences;
    const std::optional<Preferences> after = RunPreferencesDialog(before, this);
    if (!after) {
        return;
    }
    // Stored before the timers are touched, because StartProgressTimer reads the new interval from
    // settings_. An empty result above means that nothing was accepted, and nothing changes.
    settings_.preferences = *after;
    if (before.reconnect != after->reconnect) {
        flow_.SetReconnect(after->reconnect);
    }
    if (before.progressRefresh != after->progressRefresh) {
        StartProgressTimer();
    }
    if (RefreshTimerNeedsRestart(before, *after)) {
        // a pending refresh after a deletion goes with the old timer
        postDeletionRefresh_ = false;
        // The old timer is stopped in either case, and a new one starts only if automatic refresh
        // is still wanted.
        timers_.KillTimer(ids::kAutoRefreshTimer);
        if (after->autoRefresh) {
            timers_.SetTimer(ids::kAutoRefreshTimer, after->refreshRate * 60000);
        }
    }
}

void CMainFrame::OnReport() {
    const QueueSelection s = CurrentSelection();
    if (s.kind != kKindJob && s.kind != kKindServer) {
        return;
    }
    // Left empty for a job, so the report is about the whole job; a selected server narrows it to
    // that one.
    std::optional<std::string> server;
    if (s.kind == kKindServer) {
        server = s.serverName;
    }
    const std::optional<std::string> written = RunReportCommand(
        session_, model_, *prompter_, settingsPath_, s.jobName, server,
        [this](bool wait) { SetWaitCursor(wait); }, this);
    if (written) {
        // the dialog closes without a word: the operator learns where the file went
        statusBar_->MessagePane()->setText(
            "Report written to " + QFile::decodeName(QByteArray(
                                       written->data(), static_cast<qsizetype>(written->size()))));
    }
}

void CMainFrame::OnLocalServerActivityMonitor() {
    monitor_->OnLocalServerActivityMonitor();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

// Reloads the queue and puts the view back as it was. The details are kept from filling while the
// tree is emptied and rebuilt; afterwards the tree's state and the tab are restored and the
// details are filled once. Timer ticks and the Refresh command both come here.
void CMainFrame::OnRefresh() {
    // the operator typing a filter keeps the field through a refresh (the rebuilt tree and the
    // details' fill take the focus), as the log's find bar keeps its own
    const bool filtering = toolBar_->FilterBox()->hasFocus();
    details_->HoldFills(true);
    const int tab = details_->Tabs()->currentIndex();
    const TreeViewState view = tree_->SaveViewState();

    SetWaitCursor(true);
    RebuildQueueTree();
    SetWaitCursor(false);

    tree_->RestoreViewState(view);
    details_->HoldFills(false);
    {
        // Setting the tab would otherwise signal a change of its own; the explicit call below does
        // that work a single time, and also when the tab index has not changed.
        const QSignalBlocker block(details_->Tabs());
        details_->Tabs()->setCurrentIndex(tab);
    }
    details_->OnTabSelChange(CTabCtrlView::kTabControlId);
    // If the connection was lost during the reload, the focus is not pulled back to the filter.
    if (filtering && session_.SessionExists()) {
        toolBar_->FilterBox()->setFocus();
    }
    UpdateCommandUI();
}

void CMainFrame::OnExpandAll() {
    tree_->ExpandAll();
}

void CMainFrame::OnCollapseAll() {
    tree_->CollapseAll();
}

void CMainFrame::OnToggleToolBar() {
    // Triggering a checkable action has already flipped its mark. Setting it again from the
    // setting keeps the mark, the setting and the bar itself in step.
    settings_.toolBar = !settings_.toolBar;
    Action(ids::kToolBar)->setChecked(settings_.toolBar);
    toolBar_->setVisible(settings_.toolBar);
}

void CMainFrame::OnToggleStatusBar() {
    settings_.statusBar = !settings_.statusBar;
    Action(ids::kStatusBar)->setChecked(settings_.statusBar);
    statusBar_->setVisible(settings_.statusBar);
}

// The status bar doubles as the progress display that the load reports to.
void CMainFrame::RebuildQueueTree() {
    session_.LoadQueue(*statusBar_);
}

LoadProgress& CMainFrame::LoadDisplay() {
    return *statusBar_;
}

// --- enabling ---------------------------------------------------------------------------

void CMainFrame::UpdateCommandUI() {
    // Calls can come before the tool bar exists and, through the focus and selection signals,
    // after the shut-down has begun; both end here.
    if (toolBar_ == nullptr || destroyed_) {
        return;
    }
    // the model may have changed since the item was selected
    ResolveSelection(model_, selection_);
    const int32_t readOnly = session_.ReadOnly();
    const bool hasItems = tree_->Items()->ItemCount() > 0;
    bool canActivate = CanActivateDeactivate(model_, selection_, readOnly);
    bool canDelete = CanDelete(selection_, readOnly);
    // while the jobs table has the focus, its selection is what the commands act on
    std::vector<std::string> many = CommandJobs();
    // For a list of jobs, Delete needs just write access, and Activate/Deactivate is enabled as
    // soon as one job of the list allows it.
    if (!many.empty()) {
        canDelete = readOnly == 0;
        canActivate = std::any_of(many.begin(), many.end(), [&](const std::string& job) {
            return CanActivateDeactivate(model_, ResolveSelection(model_, kKindJob, job, {}),
                                         readOnly);
        });
    }
    // The count is summed over the jobs the retry would act on: two jobs with 2 and 1 failed
    // servers give "Retry Failed Servers (3)". Zero leaves the plain label and disables the entry.
    int failed = 0;
    for (const std::string& job : RetryJobs(std::move(many))) {
        failed += FailedServerCount(model_, model_.FindJobByName(job));
    }
    Action(ids::kRetryFailed)
        ->setText(failed > 0 ? QString("&Retry Failed Servers (%1)").arg(failed)
                             : QString("&Retry Failed Servers"));
    // while the details pane is the active view, Delete Entire Queue follows Delete
    const std::pair<int, bool> rules[] = {
        {ids::kConnect, flow_.ConnectEnabled()},
        {ids::kDelete, canDelete},
        {ids::kProperties, CanShowProperties(selection_)},
        {ids::kDeactivate, canActivate},
        {ids::kRefresh, selection_.kind != kKindNone},
        {ids::kExpandAll, hasItems},
        {ids::kCollapseAll, hasItems},
        {ids::kDeleteQueue, detailsActive_ ? canDelete : CanDeleteEntireQueue(model_, readOnly)},
        {ids::kReport, CanReport(selection_)},
        {ids::kRetryFailed, readOnly == 0 && failed > 0},
    };
    // while a lost connection is tried again, nothing that needs the manager can run
    const bool stale = flow_.Reconnecting();
    // A command needs its own rule to hold, and during a reconnect it must also be one of the
    // three let through. Expanding and collapsing just rearrange what is already shown.
    for (const auto& [id, enabled] : rules) {
        Action(id)->setEnabled(enabled && (!stale || id == ids::kConnect || id == ids::kExpandAll ||
                                           id == ids::kCollapseAll));
    }
    // This button is not in the action map, so the loop above does not reach it and the same two
    // conditions are applied here.
    toolActivate_->setEnabled(canActivate && !stale);
}

// Gives the text for the one command whose label changes, with the mnemonic mark removed; an empty
// string for the others means there is no text of their own.
QString CMainFrame::CommandText(int commandId) {
    if (commandId != ids::kRetryFailed) {
        return {};
    }
    return Action(commandId)->text().remove('&');
}

bool CMainFrame::CommandEnabled(int commandId) {
    const QAction* action = Action(commandId);
    return action != nullptr && action->isEnabled();
}

// --- reactions --------------------------------------------------------------------------

void CMainFrame::OnTreeSelectionChanged(const QueueSelection& selection) {
    // Stored first, since the calls below work from selection_.
    selection_ = selection;
    details_->SetSelection(selection_);
    // With nothing selected the present tabs stay, so the pane does not jump while the tree is
    // being emptied.
    if (selection_.kind != kKindNone) {
        details_->ShowTabsForKind(selection_.kind);
    }
    // A command of 0 means that the selection has nothing to activate or deactivate, and the
    // button keeps its last target.
    if (const int command = ActivateButtonCommand(model_, selection_); command != 0) {
        toolBar_->RetargetActivateButton(command);
    }
    UpdateCommandUI();
}

void CMainFrame::OnFind() {
    QWidget* focus = QApplication::focusWidget();
    QWidget* table = details_->JobsTable();
    const bool fromViews = focus == nullptr || focus == tree_ || tree_->isAncestorOf(focus) ||
                           focus == table || table->isAncestorOf(focus);
    // a log shown, and the details pane the view last clicked (the focus went on to the tree)
    // or holding the focus itself: the find bar under the log
    const bool inDetails = focus != nullptr && details_->isAncestorOf(focus);
    // A click in the log sends the focus on to the tree, so the focus alone cannot tell that the
    // operator means the log; detailsActive_ remembers the click. Clicking the tree clears it, and
    // Ctrl+F then goes to the jobs filter.
    if (details_->LogShown() && (inDetails || (detailsActive_ && fromViews))) {
        details_->OpenFind();
        return;
    }
    // With the focus elsewhere, for example in the manager box, the key does nothing.
    if (fromViews) {
        toolBar_->FilterBox()->setFocus(Qt::ShortcutFocusReason);
        toolBar_->FilterBox()->selectAll();
    }
}

void CMainFrame::OnFilterChanged(const std::string& text) {
    // The table is filtered before the tree, because the tree's call reports the counts through
    // FilterApplied and both views should match by then.
    details_->JobsTable()->Proxy()->SetFilter(text);
    tree_->SetFilter(text); // tells FilterApplied
}

void CMainFrame::FilterApplied(int shown, int total) {
    if (tree_->Filter().empty()) {
        statusBar_->MessagePane()->setText("Ready");
        return;
    }
    statusBar_->MessagePane()->setText(QString("%1 of %2 jobs shown").arg(shown).arg(total));
}

void CMainFrame::ShowStatus(std::string_view text) {
    statusBar_->MessagePane()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CMainFrame::OnManagerTextChanged(const std::string& text) {
    // Connect is disabled in one case: a session exists and the box holds the name it was opened
    // with. Typing another name, or losing the session, enables it.
    flow_.SetConnectEnabled(text != session_.LastConnectedName() || !session_.SessionExists());
    UpdateCommandUI();
}

// The old timer goes first, so this serves both the start and a changed preference. An interval of
// 0 leaves the progress refresh off.
void CMainFrame::StartProgressTimer() {
    timers_.KillTimer(ids::kProgressTimer);
    const int seconds = settings_.preferences.progressRefresh;
    if (seconds > 0) {
        timers_.SetTimer(ids::kProgressTimer, seconds * 1000);
    }
}

void CMainFrame::OnProgressTick() {
    // Nothing is asked of the manager without a session, during an action, or while the tree is
    // being dragged; the tick is skipped and the next one tries again.
    if (!session_.Connected() || !session_.SessionExists() || actionInProgress_ ||
        tree_->Dragging()) {
        return;
    }
    // Just the jobs now in view are asked about: those with failed servers in the tree, and those
    // visible in the details. With both lists empty there is no exchange at all.
    const std::vector<int> logJobs = tree_->JobsWithFailedServersInView();
    const std::vector<int> progressJobs = details_->VisibleJobs();
    if (!progressJobs.empty() || !logJobs.empty()) {
        SetWaitCursor(true);
        // False means that the connection ended during the exchange, so nothing after it may count
        // on a session.
        const bool standing = livePoll_.Tick(progressJobs, logJobs);
        SetWaitCursor(false);
        if (!standing) {
            return; // the connection went: the session has told the window
        }
    }
    // a job's summary follows its progress as the table does: filled again, asking as it does
    if (details_->SummaryShown()) {
        details_->RefillInPlace();
    }
}

void CMainFrame::OnTimer(int id) {
    if (id == ids::kProgressTimer) {
        OnProgressTick();
        return;
    }
    if (id == ids::kReconnectTimer) {
        flow_.OnReconnectTimer();
        UpdateCommandUI();
        return;
    }
    if (id != ids::kAutoRefreshTimer) {
        return;
    }
    // The refresh after a deletion borrows the automatic refresh timer with a short interval. Its
    // first tick restores the normal one: with a rate of 10 the timer goes from 5000 back to
    // 600000 ms, and the refresh below runs at once. With automatic refresh off, the timer stays
    // stopped after this single tick.
    if (postDeletionRefresh_) {
        postDeletionRefresh_ = false;
        timers_.KillTimer(ids::kAutoRefreshTimer);
        if (settings_.preferences.autoRefresh) {
            timers_.SetTimer(ids::kAutoRefreshTimer, settings_.preferences.refreshRate * 60000);
        }
    }
    if (session_.Connected() && session_.SessionExists() && !actionInProgress_) {
        OnRefresh();
    }
}

// Installed on the application, so it sees the events of dialogs too; the tests against window()
// keep the window's own keys from acting there. Returning true swallows an event. The mouse part
// swallows nothing: it notes which pane was clicked and moves the focus.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        details_ != nullptr) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == details_ || details_->isAncestorOf(widget)) {
            detailsActive_ = true;
            // the details pane never keeps the focus, but for the jobs table, whose rows are
            // chosen and opened with the keyboard, and the log's find bar
            if (!details_->KeepsFocus(widget)) {
                tree_->setFocus();
            }
        } else if (widget == tree_ || tree_->isAncestorOf(widget)) {
            detailsActive_ = false;
        }
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the other keys, so that Escape and Delete belong to the split while it
        // tracks.
        if (split_->Tracking() && widget->window() == this) {
            return split_->HandleKey(*key);
        }
        // Escape anywhere in the window stops trying to reconnect
        if (key->key() == Qt::Key_Escape && flow_.Reconnecting() && widget->window() == this) {
            flow_.StopReconnecting();
            UpdateCommandUI();
            return true;
        }
        // the Delete key in the jobs table deletes what it has selected
        CJobsTableView* table = details_ != nullptr ? details_->JobsTable() : nullptr;
        if (key->key() == Qt::Key_Delete && table != nullptr &&
            (widget == table || table->isAncestorOf(widget))) {
            // The key is used up even when Delete is disabled, so the table does not see it.
            Accelerate(ids::kDelete);
            return true;
        }
        // typed characters only: the keypad's + and - are not these accelerators
        const bool plainKey =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier)) == 0;
        // "+" and "-" are accelerators wherever the focus is in the main window, except in the
        // manager box's edit field, where they are typed: host names have hyphens
        const bool inManagerBox =
            widget == toolBar_->ManagerBox() || widget == toolBar_->ManagerBox()->lineEdit();
        // The typed text decides, not the key code, so "+" counts wherever the keyboard layout
        // puts it. Shift is left out of the modifier test because many layouts need it for that
        // character.
        if (widget->window() == this && plainKey && !inManagerBox &&
            (key->text() == "+" || key->text() == "-")) {
            Accelerate(key->text() == "+" ? ids::kExpandAll : ids::kCollapseAll);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- shut-down --------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The state is saved before the base class handles the event, while the window still has its
    // placement and the views their contents.
    OnDestroy();
    QMainWindow::closeEvent(event);
}

// Order matters here: the placement, widths and table layout are read and saved first, then the
// views are emptied, and the session is closed last.
void CMainFrame::OnDestroy() {
    if (destroyed_) {
        return;
    }
    // Set before the work starts, so that a second call returns and UpdateCommandUI stays out of
    // views that are being emptied.
    destroyed_ = true;
    details_->SetListCreated(false);

    ShowState show = ShowState::Normal;
    bool restoreToMaximized = false;
    // A minimized window can carry the maximized flag as well; it is saved separately so that the
    // next start can restore to the right state.
    if (isMinimized()) {
        show = ShowState::Minimized;
        restoreToMaximized = (windowState() & Qt::WindowMaximized) != 0;
    } else if (isMaximized()) {
        show = ShowState::Maximized;
    }
    // The normal geometry is the one the window has when neither maximized nor minimized. The
    // present geometry stands in when Qt has no valid one.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings_.placement =
        PlacementAtExit(show, restoreToMaximized,
                        WindowRect{normal.left(), normal.top(), normal.left() + normal.width(),
                                   normal.top() + normal.height()});
    // Read before the tree is emptied below, as are the table's tab and layout.
    settings_.splitWidth = splitter_->sizes().value(0);
    settings_.managers = toolBar_->ManagerList();
    settings_.lastConnection = session_.LastConnectedName();
    settings_.jobsTable.lastTab = details_->JobsTabLast();
    settings_.jobsTable.layout = details_->JobsTable()->SaveLayout();
    // settings_.managerPort stays as read: a port typed after the name stays with the name
    SaveSettings(settingsPath_, settings_);

    tree_->DeleteAllItems();
    SetSelectedItemKind(kKindNone);
    monitor_->Close();
    if (session_.SessionExists()) {
        // The session ends before the model is cleared, so the close can still find the queue in
        // place.
        session_.CloseSession();
        model_.ClearQueue();
    }
    session_.DeleteCachedLogs();
}

// --- ConnectionHost ---------------------------------------------------------------------

std::string CMainFrame::ManagerBoxText() {
    return toolBar_->ManagerText();
}

void CMainFrame::FocusManagerBox() {
    toolBar_->ManagerBox()->setFocus();
}

void CMainFrame::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
    if (waitTurn_ != nullptr && waitTurn_->CloseRequested()) {
        return; // the operator closed the window during an exchange: nothing more to tell
    }
    prompter_->Message(text, caption, icon, PromptButtons::Ok);
}

// The flag makes repeated calls harmless: two calls with true push one cursor, and the first false
// removes it. Calls are not counted, so an inner false also ends the wait of an outer caller.
void CMainFrame::SetWaitCursor(bool wait) {
    if (wait && !waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!wait && waitCursor_) {
        QApplication::restoreOverrideCursor();
    }
    waitCursor_ = wait;
}

std::vector<std::string> CMainFrame::ManagerHistory() {
    return toolBar_->ManagerList();
}

void CMainFrame::AddManagerHistory(const std::string& name) {
    toolBar_->AddManagerSorted(name);
}

void CMainFrame::SelectTreeRoot() {
    // An empty tree has no valid root; the focus still moves to the tree.
    const QModelIndex root = tree_->Items()->RootIndex();
    if (root.isValid()) {
        tree_->SelectItem(root);
    }
    tree_->setFocus();
}

void CMainFrame::OpenActivityMonitorIfWanted() {
    monitor_->OpenIfWanted();
}

std::string CMainFrame::Title() {
    return windowTitle().toUtf8().toStdString();
}

void CMainFrame::SetTitle(const std::string& title) {
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void CMainFrame::StopAutoRefresh() {
    // The refresh armed after a deletion runs on the same timer and stops with it.
    timers_.KillTimer(ids::kAutoRefreshTimer);
}

void CMainFrame::RestoreConnectButton() {
    // the Connect button never changes here; the manager box is what may have been disabled
    toolBar_->ManagerBox()->setEnabled(true);
}

void CMainFrame::ClearDetailsList() {
    details_->RemoveAllRows();
}

void CMainFrame::CloseActivityMonitor() {
    monitor_->Close();
}

void CMainFrame::SetSelectedItemKind(int kind) {
    // Resolved without names, so no particular job or server is behind the kind, and the details
    // are told at once.
    selection_ = ResolveSelection(model_, kind, {}, {});
    details_->SetSelection(selection_);
}

void CMainFrame::SelectJobItem(const std::string& job) {
    const int row = FindJobItem(*tree_->Items(), job);
    // A job no longer in the tree leaves the selection and the focus as they are.
    if (row >= 0) {
        tree_->SelectItem(tree_->Items()->JobIndex(row));
        tree_->setFocus();
    }
}

void CMainFrame::ShowNotifiedJob(const std::string& job) {
    // A minimized window has to be restored first, since raising it would not bring it into view.
    // An empty job name ends with showing the window.
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    // a stale tree is greyed and takes no selection until the queue is back
    if (!job.empty() && !flow_.Reconnecting()) {
        SelectJobItem(job);
    }
}

void CMainFrame::ShowJobMenu(const std::string& job, const QPoint& global) {
    // Worked from a name, because the caller's row may be out of date; a job no longer in the
    // model gets no menu. The job and the list are fixed here, and the command chosen later acts
    // on them and not on what the tree has selected.
    QueueSelection s = ResolveSelection(model_, kKindJob, job, {});
    if (s.job < 0) {
        return;
    }
    // a row of a selection of many: the menu is for all of them
    const std::vector<int> selected = details_->JobsTable()->SelectedJobs();
    // With jobs A and B selected, a menu opened on B is for both; opened on an unselected C it is
    // for C alone.
    const std::vector<std::string> jobs =
        std::find(selected.begin(), selected.end(), s.job) != selected.end()
            ? JobNames(selected)
            : std::vector<std::string>{job};
    const int32_t readOnly = session_.ReadOnly();
    int failed = 0;
    bool canActivate = false;
    // The failed servers are summed, and one job that can be switched is enough to enable
    // Activate/Deactivate, as UpdateCommandUI does for the table's selection.
    for (const std::string& name : jobs) {
        failed += FailedServerCount(model_, model_.FindJobByName(name));
        canActivate =
            canActivate ||
            CanActivateDeactivate(model_, ResolveSelection(model_, kKindJob, name, {}), readOnly);
    }
    // These rules follow the clicked job and the list, while the window's own actions follow the
    // focus. A report is about a single job, so more than one disables it.
    auto enabled = [&](int id) {
        switch (id) {
        case ids::kConnect:
            return flow_.ConnectEnabled();
        case ids::kDeactivate:
            return canActivate;
        case ids::kDelete:
            return CanDelete(s, readOnly);
        case ids::kRetryFailed:
            return readOnly == 0 && failed > 0;
        case ids::kReport:
            return jobs.size() == 1 && CanReport(s);
        case ids::kProperties:
            return CanShowProperties(s);
        default:
            return false;
        }
    };
    auto text = [&](int id) {
        return id == ids::kRetryFailed && failed > 0
                   ? QString("Retry Failed Servers (%1)").arg(failed)
                   : QString();
    };
    // as under the tree's own menu: no refresh rebuilds the queue while the menu is up
    SetActionInProgress(true);
    QAction* chosen = tree_->RunContextMenu(global, enabled, text);
    SetActionInProgress(false);
    // The menu runs its own event loop, so the connection may have closed while it was open. Null
    // means that nothing was chosen.
    if (chosen == nullptr || !session_.SessionExists()) {
        return;
    }
    // Looked up again by name, since the queue may have changed under the menu. Expand, Collapse
    // and Connect do not need the job and go on without it.
    ResolveSelection(model_, s);
    const int id = chosen->data().toInt();
    if (s.job < 0 && id != ids::kExpandAll && id != ids::kCollapseAll && id != ids::kConnect) {
        return; // the job went while the menu was up
    }
    // For the length of this Dispatch, CurrentSelection and CommandJobs return these values
    // instead of the tree's or table's selection. They have to be reset afterwards, or later
    // commands from the menus would still act on this job.
    commandSelection_ = s;
    commandJobs_ = jobs;
    Dispatch(id);
    commandSelection_.reset();
    commandJobs_.reset();
}

void CMainFrame::ReturnFocusToTree() {
    tree_->SelectItem(tree_->SelectedItem());
    tree_->setFocus();
}

QueueSelection CMainFrame::CurrentSelection() {
    // The fixed selection is resolved on every call, because a command can ask again after it has
    // changed the queue.
    if (commandSelection_) {
        ResolveSelection(model_, *commandSelection_);
        return *commandSelection_;
    }
    return tree_->CurrentSelection();
}

int CMainFrame::SendJobOrder(const std::vector<int32_t>& ids) {
    SetWaitCursor(true);
    const int sent = session_.SendJobOrder(ids);
    SetWaitCursor(false);
    return sent;
}

// Deleting again within the five seconds starts the wait anew: deletions at 0 and 3 seconds lead
// to one refresh at 8. The periodic refresh is suspended meanwhile, and OnTimer brings it back at
// that tick.
void CMainFrame::ArmPostDeletionRefresh() {
    postDeletionRefresh_ = true;
    timers_.KillTimer(ids::kAutoRefreshTimer);
    timers_.SetTimer(ids::kAutoRefreshTimer, 5000);
}

void CMainFrame::OpenServerProperties(std::optional<uint32_t> serverId) {
    CServerPropertiesDlg::Edit(
        session_, model_, serverId, [this](bool wait) { SetWaitCursor(wait); }, this);
}

void CMainFrame::StartReconnectTimer(int milliseconds) {
    timers_.SetTimer(ids::kReconnectTimer, milliseconds);
}

void CMainFrame::StopReconnectTimer() {
    timers_.KillTimer(ids::kReconnectTimer);
}

void CMainFrame::ShowStale(const std::string& text) {
    // greyed: what the views show is the queue as it was when the connection went
    tree_->setEnabled(false);
    details_->setEnabled(false);
    // The title is saved on the first call alone. The text can change with each countdown step,
    // and the new words go after the saved title instead of piling up behind the old ones.
    if (!titleBeforeStale_) {
        titleBeforeStale_ = windowTitle();
    }
    const QString words = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    setWindowTitle(*titleBeforeStale_ + " - " + words);
    statusBar_->MessagePane()->setText(words);
    UpdateCommandUI();
}

void CMainFrame::ClearStale() {
    tree_->setEnabled(true);
    details_->setEnabled(true);
    // Emptying the saved title lets the next loss of connection save the title of that time.
    // Without a saved one, the title is left as it is.
    if (titleBeforeStale_) {
        setWindowTitle(*titleBeforeStale_);
        titleBeforeStale_.reset();
    }
    statusBar_->MessagePane()->setText("Ready");
    UpdateCommandUI();
}

void CMainFrame::DeleteAllTreeItems() {
    tree_->DeleteAllItems();
}
