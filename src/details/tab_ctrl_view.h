#pragma once
// CTabCtrlView: the details pane on the right. For now the tab control with its three empty
// tabs and the list area beneath; the tab sets and their fills arrive with the details view.

#include <QTabBar>
#include <QWidget>

class QListView;

class CTabCtrlView : public QWidget {
  public:
    explicit CTabCtrlView(QWidget* parent = nullptr);

    QTabBar* Tabs() { return tabs_; }
    // Installs the tab set of an item kind and fills the list for the current tab.
    void ShowTabsForKind(int kind);
    void RemoveAllRows();
    // Cleared at shut-down so that the list stops laying itself out.
    void SetListCreated(bool created) { listCreated_ = created; }
    bool ListCreated() const { return listCreated_; }

  private:
    QTabBar* tabs_;
    QWidget* list_;
    bool listCreated_ = true;
};
