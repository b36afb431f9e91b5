// Many small files, both ways: 2,000 files of 4 KiB (by default) downloaded
// and uploaded as one batch through the real main window (all files of the
// host or local pane selected, the transfer button clicked), beside a ceiling
// (a minimal client of plain blocking calls, one file after another on one
// connection; and the same on four connections at once), curl (every file
// on one connection, as one process) and `lftp mirror` on one and on four
// connections. Kavrin runs twice: on its one connection, and with the
// profile's option of four connections (동시 전송 4). All in active mode
// against vsftpd on loopback.
//
// Every client is timed over the same span: connect, login, every file moved,
// the last final reply. Kavrin's span also holds what its window does around
// a batch (listing the directory it connects to, the refresh afterwards), which
// the others do not need; curl's holds its process start (a few ms of seconds).
// The order of the clients rotates from round to round. Also the window's
// longest time between two passes of its event loop during Kavrin's batches,
// and Kavrin's own CPU time per file.
//
// Run inside a private network namespace:
//     bench/run small_files_bench [files] [KiB] [rounds]

#include "bench_support.h"
#include "ftp_server.h"
#include "minimal_client.h"
#include "ui_main_form.h"

#include "app/main_form.h"
#include "browse/host_list.h"
#include "browse/host_pane.h"
#include "config/profiles.h"
#include "ftp/session.h"
#include "local/local_pane.h"
#include "platform/winsock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using kavbench::runProgram;
using kavbench::spreadOf;
using kavbench::Spread;
using kavbench::threadCpuMs;

namespace {

enum class Way { Down, Up };
const char *wayName(Way w) { return w == Way::Down ? "download" : "upload"; }

QString fileName(int i) { return QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0')); }

// How many regular files a directory holds, and whether each has `size` bytes.
bool holdsAll(const QString &dir, int files, qint64 size)
{
    const QFileInfoList list = QDir(dir).entryInfoList(QDir::Files);
    if (list.size() != files) {
        std::fprintf(stderr, "%s holds %lld of %d files\n", qPrintable(dir), qlonglong(list.size()), files);
        return false;
    }
    for (const QFileInfo &f : list)
        if (f.size() != size) {
            std::fprintf(stderr, "%s has %lld bytes\n", qPrintable(f.filePath()), f.size());
            return false;
        }
    return true;
}

void emptyDir(const QString &dir)
{
    for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files))
        QFile::remove(f.filePath());
}

} // namespace

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int kib = argc > 2 ? std::atoi(argv[2]) : 4;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (files < 1 || kib < 0 || rounds < 1) {
        std::fprintf(stderr, "usage: small_files_bench [files] [KiB] [rounds]\n");
        return 2;
    }
    if (!kavtest::VsftpdServer::available()) {
        std::fprintf(stderr, "vsftpd needs real root here\n");
        return 1;
    }
    const qint64 size = qint64(kib) * 1024;

    // Host: down/ holds the files, up/ receives them. Here: src/ holds the
    // files to upload, got/ receives the downloads.
    kavtest::ScratchDir home, local;
    const QString homeDir = QString::fromStdString(home.path());
    const QString localDir = QString::fromStdString(local.path());
    const QString down = homeDir + "/down", up = homeDir + "/up", src = localDir + "/src", got = localDir + "/got";
    for (const QString &d : {down, up, src, got})
        QDir().mkpath(d);
    {
        QByteArray content(int(size), 'k');
        for (int i = 0; i < files; ++i) {
            for (const QString &d : {down, src}) {
                QFile f(d + '/' + fileName(i));
                content[0] = char(i);
                if (!f.open(QIODevice::WriteOnly) || f.write(content) != size)
                    return 1;
            }
        }
    }
    kavtest::VsftpdServer server;
    server.addUser("kim", "secret", home.path());
    if (!server.start()) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return 1;
    }

    // ---- the clients --------------------------------------------------------------

    // The minimal client on `connections` connections at once, each taking every
    // connections-th file.
    auto ceiling = [&](Way w, int connections) -> std::optional<double> {
        QElapsedTimer clock;
        clock.start();
        std::vector<char> ok(size_t(connections), 0);
        std::vector<std::thread> workers;
        for (int c = 0; c < connections; ++c)
            workers.emplace_back([&, c] {
                kavbench::MinimalClient m(1 << 20);
                if (!m.login("kim", "secret"))
                    return;
                for (int i = c; i < files; i += connections) {
                    const std::string name = fileName(i).toStdString();
                    if (w == Way::Down) {
                        const std::string path = (got + '/').toStdString() + name;
                        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                        const bool done = fd >= 0 && m.receive("RETR down/" + name, fd);
                        if (fd < 0 || ::close(fd) != 0 || !done)
                            return;
                    } else {
                        const std::string path = (src + '/').toStdString() + name;
                        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                        const bool done = fd >= 0 && m.send("STOR up/" + name, fd);
                        if (fd >= 0)
                            ::close(fd);
                        if (!done)
                            return;
                    }
                }
                m.quit();
                ok[size_t(c)] = 1;
            });
        for (std::thread &t : workers)
            t.join();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (std::find(ok.begin(), ok.end(), 0) != ok.end())
            return std::nullopt;
        return seconds;
    };

    // curl: one process, one connection for every file (a config file of url/output pairs).
    const QString curlConfig = localDir + "/curl.conf";
    auto curl = [&](Way w) -> std::optional<double> {
        QFile conf(curlConfig);
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return std::nullopt;
        for (int i = 0; i < files; ++i) {
            const QString name = fileName(i);
            if (w == Way::Down)
                conf.write(("url = \"ftp://kim:secret@127.0.0.1/down/" + name + "\"\noutput = \"" + got + '/' + name
                            + "\"\n").toUtf8());
            else
                conf.write(("upload-file = \"" + src + '/' + name + "\"\nurl = \"ftp://kim:secret@127.0.0.1/up/"
                            + name + "\"\n").toUtf8());
        }
        conf.close();
        QElapsedTimer clock;
        clock.start();
        if (!runProgram(QStringLiteral("curl"), {"-s", "-S", "-P", "-", "-K", curlConfig}))
            return std::nullopt;
        return clock.nsecsElapsed() / 1e9;
    };

    // lftp mirror, timed between two shell escapes around the mirror (which connects).
    auto lftp = [&](Way w, int parallel) -> std::optional<double> {
        const QString mirror = w == Way::Down
            ? QStringLiteral("mirror --parallel=%1 down %2").arg(parallel).arg(got)
            : QStringLiteral("mirror -R --parallel=%1 %2 up").arg(parallel).arg(src);
        const QString script = "set ftp:passive-mode off\nset net:max-retries 1\nopen -u kim,secret 127.0.0.1\n"
                               "!date +%s.%N\n" + mirror + "\n!date +%s.%N\nbye";
        const auto out = runProgram(QStringLiteral("lftp"), {"-c", script});
        if (!out)
            return std::nullopt;
        const QList<QByteArray> marks = out->trimmed().split('\n');
        if (marks.size() < 2)
            return std::nullopt;
        return marks.last().toDouble() - marks.first().toDouble();
    };

    // Kavrin: the real main window, connected through its connect flow to the
    // batch's host directory, every file of the pane selected, the button clicked.
    kav::ws::startup();
    kav::TMainForm form;
    form.show();
    form.FormActivate();
    Ui::TMainForm &ui = *form.form();
    std::vector<double> gaps, gaps4, cpuPerFile;
    auto kavrin = [&](Way w, int parallel) -> std::optional<double> {
        if (!form.localPaneOf()->setDirectory(w == Way::Down ? got : src))
            return std::nullopt;
        kav::SessionProfile &p = form.profile();
        p.HostName = QStringLiteral("bench");
        p.HostIP = QStringLiteral("127.0.0.1");
        p.UserId = QStringLiteral("kim");
        p.Password = QStringLiteral("secret");
        p.RemotePath = w == Way::Down ? QStringLiteral("/down") : QStringLiteral("/up");
        p.Connection.Parallel = parallel;
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        const double cpuBefore = threadCpuMs();
        clock.start();
        form.connectFlow().BB_ConnectClick(false);
        if (!form.session().isConnected()) {
            std::fprintf(stderr, "kavrin could not log in\n");
            return std::nullopt;
        }
        qsizetype selected = 0;
        if (w == Way::Down) {
            ui.RFileListBox->selectAll();
            selected = ui.RFileListBox->selectedRows().size();
        } else {
            ui.LFileListBox->selectAll();
            selected = ui.LFileListBox->selectedItems().size();
        }
        if (selected != files) {
            std::fprintf(stderr, "kavrin's pane lists %lld of %d files\n", qlonglong(selected), files);
            return std::nullopt;
        }
        const qint64 batchStart = clock.nsecsElapsed();
        last = batchStart;
        tick.start();
        if (w == Way::Down)
            ui.SB_RightLeft->click();
        else
            ui.SB_LeftRight->click();
        tick.stop();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        form.connectFlow().BB_DisconnectClick();
        const double seconds = clock.nsecsElapsed() / 1e9;
        // The window's thread only: with four connections the files move on theirs.
        if (parallel == 1)
            cpuPerFile.push_back((threadCpuMs() - cpuBefore) / files);
        (parallel == 1 ? gaps : gaps4).push_back(longest / 1e6);
        return seconds;
    };

    const bool haveLftp = !QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty();
    using Client = std::function<std::optional<double>(Way)>;
    std::vector<std::pair<std::string, Client>> clients{
        {"ceiling", [&](Way w) { return ceiling(w, 1); }},
        {"ceiling x4", [&](Way w) { return ceiling(w, 4); }},
        {"kavrin", [&](Way w) { return kavrin(w, 1); }},
        {"kavrin x4", [&](Way w) { return kavrin(w, 4); }},
        {"curl", curl},
    };
    if (haveLftp) {
        clients.push_back({"lftp mirror", [&](Way w) { return lftp(w, 1); }});
        clients.push_back({"lftp mirror x4", [&](Way w) { return lftp(w, 4); }});
    }

    std::map<std::pair<int, std::string>, std::vector<double>> seconds;
    for (int r = 0; r < rounds; ++r)
        for (Way w : {Way::Down, Way::Up})
            for (size_t i = 0; i < clients.size(); ++i) {
                const auto &[name, client] = clients[(i + size_t(r)) % clients.size()];
                emptyDir(got);
                emptyDir(up);
                const auto s = client(w);
                if (!s || !holdsAll(w == Way::Down ? got : up, files, size)) {
                    std::fprintf(stderr, "%s: %s failed\n", name.c_str(), wayName(w));
                    return 1;
                }
                seconds[{int(w), name}].push_back(*s);
            }
    emptyDir(got);
    emptyDir(up);

    double load[3] = {0, 0, 0};
    (void)!::getloadavg(load, 3);
    std::printf("%d files of %d KiB over loopback with vsftpd, active mode, %d rounds in rotating order;\n"
                "connect + login + every file; s as median [fastest .. slowest]; load average %.2f %.2f %.2f\n"
                "ceiling: plain blocking calls, one file after another (x4: on four connections at once)\n",
                files, kib, rounds, load[0], load[1], load[2]);
    for (Way w : {Way::Down, Way::Up}) {
        std::printf("%s\n", wayName(w));
        std::map<std::string, double> med;
        for (const auto &[name, client] : clients) {
            const Spread s = spreadOf(seconds[{int(w), name}]);
            med[name] = s.median;
            std::printf("  %-15s %7.2f s  [%6.2f .. %6.2f]  %6.2f ms a file\n", name.c_str(), s.median, s.low,
                        s.high, s.median * 1e3 / files);
        }
        std::printf("  kavrin / ceiling %.2f   kavrin / curl %.2f (goal 1.2 or less)", med["kavrin"] / med["ceiling"],
                    med["kavrin"] / med["curl"]);
        if (haveLftp)
            std::printf("   kavrin / lftp mirror %.2f", med["kavrin"] / med["lftp mirror"]);
        std::printf("\n  kavrin x4 / ceiling x4 %.2f", med["kavrin x4"] / med["ceiling x4"]);
        if (haveLftp)
            std::printf("   kavrin x4 / lftp mirror x4 %.2f (goal 1.0 or less)", med["kavrin x4"] / med["lftp mirror x4"]);
        std::printf("\n");
    }
    const Spread g = spreadOf(gaps), g4 = spreadOf(gaps4), c = spreadOf(cpuPerFile);
    std::printf("kavrin's window during its batches: longest time between two event loop passes %.1f ms [%.1f .. %.1f],"
                " on four connections %.1f ms [%.1f .. %.1f] (goal 50 or less)\n"
                "kavrin's own CPU time per file on one connection (connect to disconnect) %.2f ms [%.2f .. %.2f]\n",
                g.median, g.low, g.high, g4.median, g4.low, g4.high, c.median, c.low, c.high);
    return 0;
}
