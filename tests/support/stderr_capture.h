#pragma once
// Catches what the process writes on stderr (file descriptor 2) while it lives.
#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace test_support {

class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts stderr back and gives what was written meanwhile.
    QByteArray text() {
        restore();
        QFile read_back(file_.fileName());
        if (!read_back.open(QIODevice::ReadOnly)) return "(the capture file cannot be read)";
        return read_back.readAll();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

}  // namespace test_support
