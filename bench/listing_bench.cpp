// Time from the host refresh to a filled, sorted host list of the main window
// for directories of 100,000 and 300,000 entries served by vsftpd (pyftpdlib
// when vsftpd cannot run), beside the server's own LIST time (a minimal client
// reading the LIST data in 1 MiB blocks into /dev/null, from the command to
// its final reply) and curl (connect, login and LIST, its own time_total).
// The refresh is timed until the window has laid the list out. Also the
// window's longest freeze during the refresh (the longest time between two
// passes of its event loop). The order of the clients rotates from round to
// round. Before the timed rounds of each size, the resident memory per entry
// after the first, fifth and tenth refresh of the same directory, measured as
// the program lives (nothing handed back to the system that it would not hand
// back itself), from the resident size in an empty directory before the first
// large listing of the run.
//
// Run inside a private network namespace:
//     bench/run listing_bench [entries,entries,...] [rounds]

#include "bench_support.h"
#include "ftp_server.h"
#include "minimal_client.h"
#include "ui_main_form.h"

#include "app/main_form.h"
#include "browse/host_pane.h"
#include "ftp/session.h"
#include "platform/winsock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kavbench::spreadOf;
using kavbench::Spread;
using kavbench::threadCpuMs;

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

int listedFiles(kav::TMainForm &form)
{
    return int(form.form()->RFileListBox->count());
}

// The longest time between two passes of the event loop while `work` runs
// and while the window finishes what it left for the loop (laying out the
// list), counting from its start to that end.
double longestFreezeMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    work();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    tick.stop();
    return longest / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    std::vector<int> sizes;
    for (const QByteArray &n : QByteArray(argc > 1 ? argv[1] : "100000,300000").split(','))
        if (n.toInt() > 0)
            sizes.push_back(n.toInt());
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (sizes.empty() || rounds < 1) {
        std::fprintf(stderr, "usage: listing_bench [entries,entries,...] [rounds]\n");
        return 2;
    }

    // One directory per size, its names in a scrambled order (7919 is prime
    // to every size here; the product is taken in 64 bits).
    kavtest::ScratchDir home;
    ::mkdir(home.file("empty").c_str(), 0755);
    for (int entries : sizes) {
        const std::string dir = home.file("d" + std::to_string(entries));
        ::mkdir(dir.c_str(), 0755);
        for (long long i = 0; i < entries; ++i) {
            const std::string name = dir + "/file_" + std::to_string(i * 7919 % entries) + ".dat";
            const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(name.c_str());
                return 1;
            }
            ::close(fd);
        }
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
    form.show();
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
    kavbench::MinimalClient ceiling(1 << 20);
    if (!ceiling.login("kim", "secret")) {
        std::fprintf(stderr, "the minimal client could not log in\n");
        return 1;
    }
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The program's size before any large listing: an empty directory shown.
    if (form.session().command(QStringLiteral("CWD /empty")).code != 250)
        return 1;
    form.hostPaneOf()->RBrefreshClick();
    QCoreApplication::processEvents();
    const long baseline = residentKiB();

    double load[3] = {0, 0, 0};
    (void)!::getloadavg(load, 3);
    std::printf("listing from %s, %d rounds in rotating order; ms as median [fastest .. slowest];"
                " load average %.2f %.2f %.2f\n",
                serverName, rounds, load[0], load[1], load[2]);
    for (int entries : sizes) {
        const QString dir = QStringLiteral("/d%1").arg(entries);
        auto enter = [&](const QString &d) {
            return form.session().command(QStringLiteral("CWD ") + d).code == 250;
        };
        std::vector<double> kavrin, freeze, server, curl, cpu;
        const std::vector<std::pair<const char *, std::function<bool(int round)>>> clients{
            {"kavrin", [&](int) {
                 if (!enter(QStringLiteral("/empty")))
                     return false;
                 form.hostPaneOf()->RBrefreshClick();
                 QCoreApplication::processEvents();
                 if (!enter(dir))
                     return false;
                 form.clearMessages();
                 QElapsedTimer t;
                 const double cpuBefore = threadCpuMs();
                 t.start();
                 freeze.push_back(longestFreezeMs([&] { form.hostPaneOf()->RBrefreshClick(); }));
                 kavrin.push_back(t.nsecsElapsed() / 1e6);
                 cpu.push_back(threadCpuMs() - cpuBefore);
                 if (listedFiles(form) != entries) {
                     std::fprintf(stderr, "listed %d of %d entries\n", listedFiles(form), entries);
                     return false;
                 }
                 return true;
             }},
            {"server", [&](int) {
                 QElapsedTimer t;
                 t.start();
                 if (!ceiling.receive("LIST " + dir.toStdString(), devNull))
                     return false;
                 server.push_back(t.nsecsElapsed() / 1e6);
                 return true;
             }},
            {"curl", [&](int) {
                 QProcess c;
                 c.start(QStringLiteral("curl"), {"-s", "-P", "-", "-w", "%{time_total}", "-o", "/dev/null",
                                                  "ftp://kim:secret@127.0.0.1" + dir + "/"});
                 if (!c.waitForFinished(-1) || c.exitCode() != 0) {
                     std::fprintf(stderr, "curl failed: %d\n", c.exitCode());
                     return false;
                 }
                 curl.push_back(c.readAllStandardOutput().trimmed().toDouble() * 1000);
                 return true;
             }},
        };
        // Memory first: ten refreshes of the same directory.
        std::vector<double> perEntry;
        if (!enter(dir))
            return 1;
        for (int i = 0; i < 10; ++i) {
            form.hostPaneOf()->RBrefreshClick();
            QCoreApplication::processEvents();
            perEntry.push_back((residentKiB() - baseline) * 1024.0 / entries);
        }
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < clients.size(); ++i) {
                const auto &[name, client] = clients[(i + size_t(r)) % clients.size()];
                if (!client(r)) {
                    std::fprintf(stderr, "%s failed at %d entries\n", name, entries);
                    return 1;
                }
            }
        const Spread k = spreadOf(kavrin), s = spreadOf(server), c = spreadOf(curl), f = spreadOf(freeze),
                     u = spreadOf(cpu);
        std::printf("%d entries\n", entries);
        std::printf("  server's LIST (minimal client)  %8.1f ms  [%7.1f .. %7.1f]\n", s.median, s.low, s.high);
        std::printf("  kavrin refresh to sorted list   %8.1f ms  [%7.1f .. %7.1f]\n", k.median, k.low, k.high);
        std::printf("  kavrin's own CPU time in it     %8.1f ms  [%7.1f .. %7.1f]\n", u.median, u.low, u.high);
        std::printf("  curl connect, login, LIST       %8.1f ms  [%7.1f .. %7.1f]\n", c.median, c.low, c.high);
        std::printf("  kavrin above the server's LIST  %+8.1f ms  (%+.0f%%)   kavrin / curl %.2f\n",
                    k.median - s.median, 100 * (k.median - s.median) / s.median, k.median / c.median);
        std::printf("  longest freeze of the window    %8.1f ms  [%7.1f .. %7.1f]\n", f.median, f.low, f.high);
        std::printf("  resident memory per entry       %8.0f / %.0f / %.0f bytes after 1 / 5 / 10 refreshes\n",
                    perEntry[0], perEntry[4], perEntry[9]);
    }
    ceiling.quit();
    ::close(devNull);
    return 0;
}
