#pragma once
// CAboutDlg: the About box, dialog 100.

#include <QDialog>

class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
