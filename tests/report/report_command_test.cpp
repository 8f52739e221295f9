// The Report command with its real dialog, driven headless: the stored choices it opens with,
// the log fetched from a scripted manager, a manager that goes away, the overwrite question,
// an empty output, the job's own cache file, a device that is always full, a job gone while the
// dialog was open, Browse, Enter.

#include "app/message_box_prompter.h"
#include "report/report_command.h"
#include "report/report_dlg.h"
#include "support/dialog_controls.h"
#include "support/files.h"
#include "support/session_fixture.h"
#include "support/test_prompter.h"
#include "support/working_directory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Runs `act` on the modal dialog of type T as soon as it shows.
template <typename T>
void WhenModal(std::function<void(T&)> act) {
    // Call this before the code that opens the dialog. That code blocks in the dialog's own event
    // loop, and the timer fires inside it, so `act` may use the caller's locals by reference.
    auto* timer = new QTimer(qApp);
    // `tries` lives in the lambda itself, hence `mutable`. Naming the timer as context object ties
    // the connection to its lifetime.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries = 0]() mutable {
        // A modal widget of another type gives null in the cast and counts as one more miss.
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, so an event loop turning inside `act` cannot start it a
            // second time. The timer is inside its own signal here, so it is deleted later and not
            // at once.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        } else if (++tries > 400) {
            // At 5 ms a try, the 401st miss comes after about two seconds.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog never showed";
        }
    });
    timer->start(5);
}

// Job name, log and expected report belong together. The INI line yields no record, so three log
// lines become two report lines, but all three count in the number of lines held that a later GLOG
// request names.
const std::string kJob = "Intro_Flythrough";
const std::string kLog = "INI 2026/12/20 10:00:00 Job initialized\n"
                         "PRG 2026/12/20 10:00:02 SR:alpha FR:1 TM:83000 PH:512\n"
                         "PRG 2026/12/20 10:00:04 SR:beta FR:2 TM:90000 PH:640\n";
// What kLog gives with the short header, tabs and no quotes. Log lines end in LF, report lines in
// CR LF.
const std::string kTabRecords = "DATE\tTIME\tFRAME\tELAPSED\tMEMORY\tSERVER\r\n"
                                "2026/12/20\t10:00:02\t1\t83000\t512\talpha\r\n"
                                "2026/12/20\t10:00:04\t2\t90000\t640\tbeta\r\n";

// Each case first queues its clicks with WhenModal and then calls Run, which returns once the
// dialog is closed and the command is done. What happened is read afterwards from the returned
// path, the prompter's lists, the cursor changes and the files in the temporary directory.
class ReportCommand : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    std::string Path(const std::string& name) const {
        return dir.path().toStdString() + "/" + name;
    }
    // A model holding the job, without any manager behind it.
    void AddJob(const std::string& name) {
        JobRecord job = MakeJob(name, 0, 1);
        job.height = 0;
        model.AppendJob(job);
    }
    // Where the report was written, or none.
    std::optional<std::string> Run(const std::string& job,
                                   std::optional<std::string> server = std::nullopt) {
        // The callback notes every cursor change, so an empty `cursor` afterwards shows that the
        // command stopped before the log was fetched.
        return RunReportCommand(
            session, model, prompter, ini, job, std::move(server),
            [this](bool wait) { cursor.push_back(wait ? "wait" : "arrow"); }, nullptr);
    }
    // The exact request the peer must receive; `held` is the number of log lines the cache already
    // has.
    static Bytes Glog(const std::string& job, int32_t held) {
        const auto r = BuildGLOG(job, held);
        return Bytes(r.begin(), r.end());
    }
    // A log reply is a 32-bit byte count followed by the text, so a bare zero stands for no new
    // lines.
    static Bytes Text(const std::string& text) {
        return ByteWriter().Int32(static_cast<int32_t>(text.size())).Text(text).Take();
    }
    // Scripts what connecting asks for, in order: handshake, LIST, LJOB. A case adds its own GLOG
    // expectations after this call and before it connects.
    static void QueueWithTheJob(ScriptPeer& peer) {
        Handshake(peer);
        peer.Expect("LIST").Reply(ListReply({MakeServer("alpha", 1), MakeServer("beta", 2)}));
        peer.Expect("LJOB").Reply(
            LjobReply({{MakeJob(kJob, 0, 1), {{1, 10, 0, 0}, {2, 10, 0, 0}}}}));
    }
    std::string StoredSettings() const { return ReadWholeFile(ini); }
    // The working directory is the temporary one, so a bare file name in a case and this full path
    // mean the same file.
    static std::string InWorkingDirectory(const std::string& name) {
        return QDir::currentPath().toStdString() + "/" + name;
    }

    TemporaryWorkingDirectory dir; // where the log cache lives
    TestPrompter prompter;
    // Must stay below `dir`: members are initialized in the order they are declared, and Path
    // reads `dir`.
    const std::string ini = Path("ovra.ini");
    std::vector<std::string> cursor;
};

// `shown` lists header, delimiter and quotes. A value of -1 means no button of that group is
// checked, as for the stored header 5 and delimiter 7. In the last row the slashes become %2F
// while the dots and the blank stay, so the name cannot lead out of the folder.
TEST_F(ReportCommand, OpensWithTheStoredChoices) {
    struct Case {
        std::string settings; // empty: no file
        std::string job;
        std::string output;
        ReportChoices shown;
    } cases[] = {
        {"", kJob, kJob + ".txt", {0, 0, false}},
        {"[Report Generation]\nUse Quotes=\nHeader Type=1\nDelimiter=2\nDefault path=/r/\n",
         kJob,
         "/r/" + kJob + ".txt",
         {1, 2, true}},
        // a delimiter outside the buttons checks none; a folder without its "/" gets one
        {"[Report Generation]\nUse Quotes=no\nHeader Type=5\nDelimiter=7\nDefault path=/r\n",
         kJob,
         "/r/" + kJob + ".txt",
         {-1, -1, false}},
        // the manager's name made a plain file name, as for the log cache
        {"", "../up/and away", "..%2Fup%2Fand away.txt", {0, 0, false}},
    };
    for (const Case& c : cases) {
        if (c.settings.empty()) {
            // The row before may have left its settings file, and a missing file is a case of its
            // own.
            std::remove(ini.c_str());
        } else {
            WriteWholeFile(ini, c.settings);
        }
        model.ClearQueue();
        AddJob(c.job);
        std::string output;
        ReportChoices shown;
        // The dialog is read before Cancel is clicked, because it is out of reach once Run has
        // returned.
        WhenModal<CReportDlg>([&](CReportDlg& d) {
            output = d.OutputFile();
            shown = d.Choices();
            EXPECT_EQ(d.windowTitle(), " Report Generation ");
            Click(d, 2);
        });
        EXPECT_EQ(Run(c.job), std::nullopt);
        EXPECT_EQ(output, c.output) << c.settings;
        EXPECT_EQ(shown, c.shown) << c.settings;
        // Cancel writes nothing, not even the choices
        EXPECT_EQ(QFile::exists(QString::fromStdString(ini)), !c.settings.empty());
        if (!c.settings.empty()) {
            EXPECT_EQ(StoredSettings(), c.settings);
        }
    }
    // Neither list is cleared between rows, so this holds for all of them together.
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(cursor.empty());
}

TEST_F(ReportCommand, WritesTheReportFromTheFetchedLog) {
    ScriptPeer peer;
    QueueWithTheJob(peer);
    // The cache is empty at first, so the request names 0 lines held. The three lines of the reply
    // are then cached, and the next request names 3.
    peer.Expect(Glog(kJob, 0)).Reply(Text(kLog));
    peer.Expect(Glog(kJob, 3)).ReplyInt32(0); // nothing new the second time
    Connect(peer);

    // the job: every line, short header, tab
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        // The stored settings below show which control is which: 1095 is the short header, 1097
        // the comma, 1099 the quotes. 1070 is Browse, 1101 the output path, 1 OK and 2 Cancel.
        Click(d, 1095);
        Click(d, 1);
    });
    // the name typed alone is written in the working directory, and the caller learns where
    EXPECT_EQ(Run(kJob), InWorkingDirectory(kJob + ".txt"));
    EXPECT_EQ(ReadWholeFile(kJob + ".txt"), kTabRecords);
    // The output was a bare name, so the stored folder is empty.
    EXPECT_EQ(StoredSettings(), "[Report Generation]\nHeader Type=1\nDelimiter=0\n"
                                "Default path=\nUse Quotes=NO\n");
    EXPECT_EQ(cursor, (std::vector<std::string>{"wait", "arrow"}));
    EXPECT_EQ(model.Job(0).logPath, session.Cache().Folder() + "/" + kJob + ".log");

    // a server under it, through Browse into another folder: its lines only, comma, quotes
    QDir(dir.path()).mkdir("out");
    const std::string chosen = Path("out/alpha.txt");
    prompter.saveAnswers.push_back(chosen);
    // The header is not touched here: the short one comes from the choices stored by the first
    // run.
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        Click(d, 1097);
        Click(d, 1099);
        Click(d, 1070);
        EXPECT_EQ(Control<QLineEdit>(d, 1101)->text().toStdString(), chosen);
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob, "alpha"), chosen);
    ASSERT_EQ(prompter.saveRequests.size(), 1u);
    // The initial folder is still empty because the first run stored none.
    EXPECT_EQ(prompter.saveRequests[0],
              (SaveFileRequest{"Generate Report File", "Report Files (*.txt)", "*.txt", "txt", true,
                               "", kJob + ".txt"}));
    // Quotes go around the fields of the records, not around the column names. The beta line is
    // left out.
    EXPECT_EQ(ReadWholeFile(chosen), "DATE,TIME,FRAME,ELAPSED,MEMORY,SERVER\r\n"
                                     "\"2026/12/20\",\"10:00:02\",\"1\",\"83000\",\"512\","
                                     "\"alpha\"\r\n");
    EXPECT_EQ(StoredSettings(), "[Report Generation]\nHeader Type=1\nDelimiter=1\n"
                                "Default path=" +
                                    Path("out/") + "\nUse Quotes=YES\n");
    EXPECT_TRUE(prompter.asked.empty());

    // the stored folder is where Browse starts next time, with the name offered in it
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        Click(d, 1070);
        Click(d, 2);
    });
    // Cancelled, so it fetches nothing, and the script needs no third GLOG.
    Run(kJob);
    ASSERT_EQ(prompter.saveRequests.size(), 2u);
    EXPECT_EQ(prompter.saveRequests[1].initialFolder, Path("out/"));
    EXPECT_EQ(prompter.saveRequests[1].initialName, Path("out/") + kJob + ".txt");

    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(ReportCommand, AnUnreachableManagerLeavesTheCacheToReportFrom) {
    for (bool cached : {true, false}) {
        // Both passes share one fixture, so the cache file and the report of the pass before are
        // removed first.
        const std::string cache = session.Cache().PathFor(kJob + ".log");
        std::remove(cache.c_str());
        std::remove((kJob + ".txt").c_str());
        if (cached) {
            WriteWholeFile(cache, kLog);
        }
        ScriptPeer peer;
        QueueWithTheJob(peer);
        // The 3 can only come from counting the lines of the cache file, since this test writes
        // that file itself and nothing was fetched before. The peer then hangs up instead of
        // answering.
        peer.Expect(Glog(kJob, cached ? 3 : 0)).Close();
        Connect(peer);
        prompter.asked.clear();
        cursor.clear();
        WhenModal<CReportDlg>([&](CReportDlg& d) { Click(d, 1); });
        const std::optional<std::string> written = Run(kJob);
        EXPECT_EQ(written.has_value(), cached);
        EXPECT_FALSE(session.SessionExists()) << cached; // the fetch lost the connection
        EXPECT_EQ(model.JobCount(), 0) << cached;
        if (cached) {
            // the header comes from the record as it was before the model was emptied
            const std::string report = ReadWholeFile(kJob + ".txt");
            const std::string head = "Vantar Report File\r\n\r\nJob:                " + kJob;
            EXPECT_EQ(report.substr(0, head.size()), head);
            EXPECT_NE(report.find("Image Aspect Ratio: N/A\r\n"), std::string::npos);
            // The long header has a length of its own, so the records are compared from the end of
            // the report.
            EXPECT_EQ(report.substr(report.size() - kTabRecords.size()), kTabRecords);
            EXPECT_TRUE(prompter.asked.empty());
        } else {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(kJob + ".txt")));
            ASSERT_EQ(prompter.asked.size(), 1u);
            EXPECT_EQ(prompter.asked[0].text, "Error Reading Log File");
            EXPECT_EQ(prompter.asked[0].caption, "Report Error");
            EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Error);
        }
        // The arrow comes back even when the fetch fails.
        EXPECT_EQ(cursor, (std::vector<std::string>{"wait", "arrow"}));
        EXPECT_NE(StoredSettings().find("Header Type=0"), std::string::npos);
        EXPECT_TRUE(peer.Finish().empty());
    }
}

TEST_F(ReportCommand, ADeclinedOverwriteStillStoresTheChoices) {
    AddJob(kJob);
    const std::string out = Path("keep/" + kJob + ".txt");
    QDir(dir.path()).mkdir("keep");
    WriteWholeFile(out, "earlier report");
    // With this folder stored, the dialog proposes exactly the file that exists, so OK alone
    // raises the question.
    WriteWholeFile(ini, "[Report Generation]\nDefault path=" + Path("keep/") + "\n");
    prompter.answers.push_back(PromptAnswer::No);
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        // Picks the third delimiter, a choice that differs from the default, so that storing it
        // can be seen.
        Click(d, 1098);
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob), std::nullopt);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, "Confirm overwriting " + out + "?");
    EXPECT_EQ(prompter.asked[0].caption, "File Overwrite Warning");
    EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(ReadWholeFile(out), "earlier report");
    EXPECT_TRUE(cursor.empty()); // no fetch
    // The key already in the file keeps its place, and the new ones follow it.
    EXPECT_EQ(StoredSettings(), "[Report Generation]\nDefault path=" + Path("keep/") +
                                    "\nHeader Type=0\nDelimiter=2\nUse Quotes=NO\n");
}

TEST_F(ReportCommand, AnEmptyOutputPathWritesNothingAndForgetsTheFolder) {
    AddJob(kJob);
    WriteWholeFile(ini, "[Report Generation]\nDefault path=/somewhere/\n");
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        Control<QLineEdit>(d, 1101)->clear();
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob), std::nullopt);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(cursor.empty());
    // Only the settings file is there, so no report was made under some fallback name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ovra.ini"});
    // The line end right after the equals sign matters: without it the search would also match the
    // old folder.
    EXPECT_NE(StoredSettings().find("Default path=\n"), std::string::npos);
}

TEST_F(ReportCommand, RefusesToWriteOverTheJobsOwnLog) {
    AddJob(kJob);
    // The user types the path of the very file the report is read from. Opening it for writing
    // would empty it before a line was read.
    const std::string cache = session.Cache().PathFor(kJob + ".log");
    WriteWholeFile(cache, kLog);
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        Control<QLineEdit>(d, 1101)->setText(QString::fromStdString(cache));
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob), std::nullopt); // the overwrite question is answered Yes
    // First the overwrite question, since the file exists, then the refusal.
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1].text, "Error Creating Report File");
    EXPECT_EQ(prompter.asked[1].caption, "Report Error");
    EXPECT_EQ(prompter.asked[1].icon, MessageIcon::Error);
    EXPECT_EQ(ReadWholeFile(cache), kLog);
}

// A disk that fills while the report is written: the same box as for a file that cannot be
// created, nothing said to be written, and the device itself left in place.
TEST_F(ReportCommand, AFullDeviceIsAnErrorNotAReport) {
    AddJob(kJob);
    // No manager is connected, so the report is made from this cache file.
    WriteWholeFile(session.Cache().PathFor(kJob + ".log"), kLog);
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        Control<QLineEdit>(d, 1101)->setText("/dev/full");
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob), std::nullopt);
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].text, "Confirm overwriting /dev/full?"); // answered Yes
    EXPECT_EQ(prompter.asked[1].text, "Error Creating Report File");
    EXPECT_EQ(prompter.asked[1].caption, "Report Error");
    EXPECT_EQ(prompter.asked[1].icon, MessageIcon::Error);
    EXPECT_EQ(prompter.asked[1].buttons, PromptButtons::Ok);
    EXPECT_EQ(cursor, (std::vector<std::string>{"wait", "arrow"}));
    // A report that fails halfway is removed from disk, but a device must not be.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // The choices and the folder are stored although the report failed.
    EXPECT_NE(StoredSettings().find("Default path=/dev/\n"), std::string::npos);
}

// OK is the dialog's default button: Enter accepts the dialog wherever the focus stands.
TEST_F(ReportCommand, EnterIsOK) {
    AddJob(kJob);
    WriteWholeFile(session.Cache().PathFor(kJob + ".log"), kLog);
    // The output field and the comma button. On the button, a key press taken as a click would
    // change the delimiter.
    for (const int focus : {1101, 1097}) {
        // A report left from the first pass would raise the overwrite question in the second.
        std::remove((kJob + ".txt").c_str());
        WhenModal<CReportDlg>([&](CReportDlg& d) {
            Click(d, 1095);
            QWidget* w = Control<QWidget>(d, focus);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            // The key is handled before keyClick returns, so a dialog still visible has ignored
            // it. It is then rejected, or Run would never return.
            if (d.isVisible()) {
                ADD_FAILURE() << "Enter left the dialog open, focus on " << focus;
                d.reject();
            }
        });
        EXPECT_EQ(Run(kJob), InWorkingDirectory(kJob + ".txt")) << focus;
        EXPECT_EQ(ReadWholeFile(kJob + ".txt"), kTabRecords) << focus; // Enter checks nothing
    }
}

TEST_F(ReportCommand, AJobGoneWhileTheDialogWasOpenIsNotReported) {
    AddJob(kJob);
    WhenModal<CReportDlg>([&](CReportDlg& d) {
        model.ClearQueue(); // a refresh that no longer finds the job
        // The queue is not left empty, so a position remembered from before the dialog would now
        // find the wrong job.
        AddJob("another");
        Click(d, 1);
    });
    EXPECT_EQ(Run(kJob), std::nullopt);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(kJob + ".txt")));
    EXPECT_TRUE(cursor.empty());
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ini))); // the choices were still confirmed
}

// The program's own save-file dialog, as Browse opens it.
TEST(MessageBoxPrompter, SaveFileDialogAsAsked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MessageBoxPrompter prompter(nullptr);
    SaveFileRequest request{"Generate Report File",   "Report Files (*.txt)", "*.txt", "txt", true,
                            dir.path().toStdString(), "proposed.txt"};
    // One pass accepts the dialog and the other cancels it, with the same request.
    for (bool choose : {true, false}) {
        WhenModal<QFileDialog>([&](QFileDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Generate Report File");
            EXPECT_EQ(d.nameFilters(), QStringList{"Report Files (*.txt)"});
            EXPECT_EQ(d.defaultSuffix(), "txt");
            // The `true` in the request asks for the overwrite question, which the dialog then
            // puts itself.
            EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(d.directory().absolutePath(), dir.path());
            // `value(0)` gives an empty string when nothing is selected, so the check fails
            // without ending the program.
            EXPECT_EQ(d.selectedFiles().value(0), dir.path() + "/proposed.txt");
            if (choose) {
                // Typed without an extension: the default suffix makes it chosen.txt.
                d.selectFile("chosen");
                // `accept` is protected in QFileDialog but public in QDialog. It is virtual, so
                // the file dialog's own version still runs.
                static_cast<QDialog&>(d).accept(); // through the public base
            } else {
                d.reject();
            }
        });
        const std::optional<std::string> path = prompter.SaveFileName(request);
        if (choose) {
            EXPECT_EQ(path, dir.path().toStdString() + "/chosen.txt");
        } else {
            EXPECT_EQ(path, std::nullopt);
        }
    }
}

} // namespace
