#pragma once
// A temporary directory that is the working directory while it lives: the settings file and the
// log cache of the client under test go there, and the tests' own directory stays clean.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TemporaryWorkingDirectory {
  public:
    TemporaryWorkingDirectory() : previous_(QDir::currentPath()) {
        if (dir_.isValid()) {
            QDir::setCurrent(dir_.path());
        }
    }
    ~TemporaryWorkingDirectory() { QDir::setCurrent(previous_); }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

  private:
    QString previous_;
    QTemporaryDir dir_;
};
