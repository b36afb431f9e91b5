// Time from the host refresh to a filled, sorted host list for a directory of
// 100,000 entries served by vsftpd (pyftpdlib when vsftpd cannot run), beside
// curl fetching the same LIST over an active data connection. Run inside a
// private network namespace: bench/run listing_bench.

#include "bench_support.h"
#include "ftp_server.h"
#include "ui_main_form.h"

#include "app/main_form.h"
#include "browse/host_pane.h"
#include "ftp/session.h"
#include "platform/dialogs.h"
#include "platform/scripted_dialogs.h"
#include "platform/winsock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    kavtest::ScratchDir home;
    for (int i = 0; i < entries; ++i) {
        const std::string name = home.file("file_" + std::to_string(i * 7919 % entries) + ".dat");
        ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    }

    std::unique_ptr<kavtest::VsftpdServer> vsftpd;
    std::unique_ptr<kavtest::FtpServer> pyftpd;
    const char *serverName = "vsftpd";
    if (kavtest::VsftpdServer::available()) {
        vsftpd = std::make_unique<kavtest::VsftpdServer>();
        vsftpd->addUser("kim", "secret", home.path());
        if (!vsftpd->start()) {
            std::fprintf(stderr, "vsftpd did not start\n");
            return 1;
        }
    } else {
        serverName = "pyftpdlib";
        pyftpd = std::make_unique<kavtest::FtpServer>();
        pyftpd->addUser("kim", "secret", home.path());
        if (!pyftpd->start()) {
            std::fprintf(stderr, "pyftpdlib did not start\n");
            return 1;
        }
    }

    kav::ws::startup();
    kav::TMainForm form;
    form.FormActivate();
    kav::SessionProfile &p = form.profile();
    p.HostName = QStringLiteral("bench");
    p.HostIP = QStringLiteral("127.0.0.1");
    p.UserId = QStringLiteral("kim");
    p.Password = QStringLiteral("secret");
    form.connectFlow().BB_ConnectClick(false);
    if (!form.session().isConnected()) {
        std::fprintf(stderr, "could not log in\n");
        return 1;
    }
    form.form()->N_RSortByName->setChecked(true);

    std::vector<double> kavrin, curl;
    for (int r = 0; r < runs; ++r) {
        form.clearMessages();
        QElapsedTimer t;
        t.start();
        form.hostPaneOf()->RBrefreshClick();
        kavrin.push_back(t.nsecsElapsed() / 1e6);
        if (form.form()->RFileListBox->count() != entries) {
            std::fprintf(stderr, "listed %d of %d entries\n", int(form.form()->RFileListBox->count()), entries);
            return 1;
        }
    }
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        QProcess c;
        c.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--ftp-port"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                         QStringLiteral("ftp://kim:secret@127.0.0.1/")});
        c.waitForFinished(-1);
        curl.push_back(t.nsecsElapsed() / 1e6);
        if (c.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %d\n", c.exitCode());
            return 1;
        }
    }
    const double k = kavbench::median(kavrin), c = kavbench::median(curl);
    std::printf("listing of %d entries from %s, median of %d runs\n", entries, serverName, runs);
    std::printf("  kavrin refresh to sorted list: %8.1f ms\n", k);
    std::printf("  curl LIST to /dev/null:        %8.1f ms\n", c);
    std::printf("  ratio kavrin/curl:             %8.2f\n", k / c);
    return 0;
}
