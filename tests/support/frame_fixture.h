#pragma once
// A main window in a working directory of its own, with its boxes answered by a test prompter.

#include "app/main_frame.h"
#include "support/test_prompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

class FrameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        if (frame) {
            Close();
        }
        QDir::setCurrent(previous);
    }
    std::string IniPath() const {
        return dir.path().toStdString() + "/" + QCoreApplication::applicationName().toStdString() +
               ".ini";
    }
    void WriteIni(const std::string& text) {
        std::ofstream out(IniPath(), std::ios::binary);
        out << text;
    }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Creates and shows the window, then runs the posted start-up commands.
    void Open() {
        frame = std::make_unique<CMainFrame>(&prompter);
        ASSERT_TRUE(frame->Create());
        frame->ActivateFrame();
        Pump();
    }
    void Close() {
        frame->close();
        frame.reset();
    }
    static void Pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& a : prompter.asked) {
            out.push_back(a.caption);
        }
        return out;
    }

    QTemporaryDir dir;
    QString previous;
    TestPrompter prompter;
    std::unique_ptr<CMainFrame> frame;
};
