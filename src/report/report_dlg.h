#pragma once
// CReportDlg: " Report Generation ", dialog 155. It holds the report command's choices while
// the operator edits them; Browse asks the prompter for the output file.

#include "settings/settings.h"

#include <QDialog>

#include <string>

class Prompter;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

class CReportDlg : public QDialog {
  public:
    // `defaultPath` is the folder Browse starts in (none when empty).
    CReportDlg(Prompter& prompter, std::string defaultPath, QWidget* parent = nullptr);

    // A header type or delimiter outside the buttons checks none of them.
    void SetChoices(const ReportChoices& choices);
    // The index of the checked button of each group: 0 "Long", 1 "Short"; 0 "Tab", 1 "Comma",
    // 2 "Space"; -1 where none is checked.
    ReportChoices Choices() const;

    // The output file's edit box.
    void SetOutputFile(const std::string& path);
    std::string OutputFile() const;

    void OnBrowse();

  private:
    Prompter& prompter_;
    std::string defaultPath_;
    QButtonGroup* header_;
    QButtonGroup* delimiter_;
    QCheckBox* quotes_ = nullptr;
    QLineEdit* output_ = nullptr;
};
