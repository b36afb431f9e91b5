// Throughput of the real SendFile/ReceiveFile, with their event pumping and
// progress window, against vsftpd on loopback, beside a minimal client (the
// ceiling of this machine: plain blocking sockets and 1 MiB blocks), curl and
// lftp (both in active mode, as Kavrin), for three cases: download to
// /dev/null, download to a file, upload.
//
// Every client is timed over the same span: from its connect through login
// and the transfer to the final reply of the data command. Process start-up
// is left out for all of them (curl reports its own time_total; lftp is timed
// between two shell escapes that print the clock; Kavrin and the ceiling run
// in this process). The order of the clients rotates from round to round.
//
// Run inside a private network namespace:
//     bench/run transfer_bench [MiB] [rounds] [ceiling block KiB]

#include "bench_support.h"
#include "minimal_client.h"
#include "ftp_server.h"
#include "transfer_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using kavbench::runProgram;
using kavbench::spreadOf;
using kavbench::Spread;

namespace {

enum class Case { DownloadNull, DownloadFile, Upload };
const char *caseName(Case c)
{
    switch (c) {
    case Case::DownloadNull: return "download -> /dev/null";
    case Case::DownloadFile: return "download -> file";
    case Case::Upload: return "upload";
    }
    return "";
}

constexpr quint32 Loopback = 0x7f000001;

// ---- the other clients ------------------------------------------------------

std::optional<double> curlRun(Case c, const QString &localDir, bool passive = false)
{
    const QString url = QStringLiteral("ftp://kim:secret@127.0.0.1/");
    QStringList args{"-s", "-w", "%{time_total}"};
    if (!passive)
        args << "-P" << "-";
    switch (c) {
    case Case::DownloadNull: args << "-o" << "/dev/null" << url + "served.bin"; break;
    case Case::DownloadFile: args << "-o" << localDir + "/curl_down.bin" << url + "served.bin"; break;
    case Case::Upload: args << "-T" << localDir + "/source.bin" << url + "curl_up.bin"; break;
    }
    const auto out = runProgram(QStringLiteral("curl"), args);
    if (!out)
        return std::nullopt;
    return out->trimmed().toDouble();
}

std::optional<double> lftpRun(Case c, const QString &localDir)
{
    // "open" only names the server: the first command that needs it connects and logs in; the two
    // shell escapes bracket it. /dev/null is written through lftp's own
    // redirection, which opens it like any output and never replaces it.
    QString transfer;
    switch (c) {
    case Case::DownloadNull: transfer = "cat served.bin > /dev/null"; break;
    case Case::DownloadFile: transfer = "get served.bin -o " + localDir + "/lftp_down.bin"; break;
    case Case::Upload: transfer = "put " + localDir + "/source.bin -o lftp_up.bin"; break;
    }
    // A shell escape takes the rest of its line: one command a line.
    const QString script = "set ftp:passive-mode off\nopen -u kim,secret 127.0.0.1\nset net:max-retries 1\nset xfer:clobber on\n"
                           "!date +%s.%N\n" + transfer + "\n!date +%s.%N\nbye";
    const auto out = runProgram(QStringLiteral("lftp"), {"-c", script});
    if (!out)
        return std::nullopt;
    const QList<QByteArray> marks = out->trimmed().split('\n');
    if (marks.size() < 2)
        return std::nullopt;
    return marks.last().toDouble() - marks.first().toDouble();
}

std::optional<double> kavrinRun(kavtest::Transfers &t, Case c, const QString &localDir, bool passive = false)
{
    kav::Session &s = t.session;
    s.setDataMode(passive ? kav::Session::DataMode::Passive : kav::Session::DataMode::Active, 15000);
    QElapsedTimer clock;
    clock.start();
    if (s.openControl(Loopback, 21, 5000) != kav::Session::ConnectResult::Connected
        || !s.readReply().text.startsWith(QLatin1String("220"))
        || s.login(QStringLiteral("kim"), QStringLiteral("secret"), nullptr) != kav::Session::LoginResult::LoggedIn
        || !s.readLocalAddress())
        return std::nullopt;
    bool ok = false;
    switch (c) {
    case Case::DownloadNull: ok = t.engine->ReceiveFile("served.bin", "/dev/null", true); break;
    case Case::DownloadFile: ok = t.engine->ReceiveFile("served.bin", localDir + "/kavrin_down.bin", true); break;
    case Case::Upload: ok = t.engine->SendFile(localDir + "/source.bin", "kavrin_up.bin"); break;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    s.command(QStringLiteral("QUIT"));
    s.drop();
    if (!ok)
        return std::nullopt;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // Block sizes of the ceiling (KiB, comma-separated): the first is the
    // ceiling of the ratios; others show which size this machine likes best.
    std::vector<size_t> ceilingBlocks;
    for (const QByteArray &kib : QByteArray(argc > 3 ? argv[3] : "1024").split(','))
        if (kib.toInt() > 0)
            ceilingBlocks.push_back(size_t(kib.toInt()) * 1024);
    if (ceilingBlocks.empty())
        return 2;
    const qint64 size = mib * 1024 * 1024;

    if (!kavtest::VsftpdServer::available()) {
        std::fprintf(stderr, "vsftpd needs real root here\n");
        return 1;
    }
    kavtest::ScratchDir home, local;
    const QString homeDir = QString::fromStdString(home.path());
    const QString localDir = QString::fromStdString(local.path());
    {
        QFile f(localDir + "/source.bin");
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, 'k');
        for (qint64 i = 0; i < mib; ++i) {
            block[0] = char(i);
            f.write(block);
        }
    }
    QFile::copy(localDir + "/source.bin", homeDir + "/served.bin");
    kavtest::VsftpdServer server;
    server.addUser("kim", "secret", home.path());
    if (!server.start()) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return 1;
    }

    kavtest::Transfers t(localDir);
    t.host.controls = kav::TypeControls{false, false, true};
    t.window.show();

    const auto ceiling = [&](size_t block, Case c) -> std::optional<double> {
        QElapsedTimer clock;
        clock.start();
        const std::string file = c == Case::DownloadNull ? "/dev/null"
                               : c == Case::DownloadFile ? local.file("ceiling_down.bin")
                                                         : local.file("source.bin");
        const int fd = c == Case::Upload ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC)
                                         : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        kavbench::MinimalClient m(block);
        bool ok = fd >= 0 && m.login("kim", "secret")
               && (c == Case::Upload ? m.send("STOR ceiling_up.bin", fd) : m.receive("RETR served.bin", fd));
        ok = (fd < 0 || ::close(fd) == 0) && ok;
        const double seconds = clock.nsecsElapsed() / 1e9;
        m.quit();
        if (!ok)
            return std::nullopt;
        return seconds;
    };
    using Client = std::function<std::optional<double>(Case)>;
    std::vector<std::pair<std::string, Client>> clients{
        {"kavrin", [&](Case c) { return kavrinRun(t, c, localDir); }},
        {"curl", [&](Case c) { return curlRun(c, localDir); }},
        // Passive mode (EPSV), beside curl's default passive mode.
        {"kavrin passive", [&](Case c) { return kavrinRun(t, c, localDir, true); }},
        {"curl passive", [&](Case c) { return curlRun(c, localDir, true); }},
    };
    for (size_t i = 0; i < ceilingBlocks.size(); ++i) {
        const size_t block = ceilingBlocks[i];
        const std::string name = i == 0 ? "ceiling" : "ceiling " + std::to_string(block / 1024) + "K";
        clients.insert(clients.begin() + i, {name, [&ceiling, block](Case c) { return ceiling(block, c); }});
    }
    const bool haveLftp = !QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty();
    if (haveLftp)
        clients.push_back({"lftp", [&](Case c) { return lftpRun(c, localDir); }});

    const std::vector<Case> cases{Case::DownloadNull, Case::DownloadFile, Case::Upload};
    std::map<std::pair<int, std::string>, std::vector<double>> seconds;
    for (int r = 0; r < rounds; ++r) {
        for (Case c : cases) {
            for (size_t i = 0; i < clients.size(); ++i) {
                const auto &[name, client] = clients[(i + size_t(r)) % clients.size()];
                const auto s = client(c);
                if (!s) {
                    std::fprintf(stderr, "%s: %s failed\n", name.c_str(), caseName(c));
                    return 1;
                }
                seconds[{int(c), name}].push_back(*s);
                if (c == Case::Upload && QFileInfo(homeDir + "/" + name.substr(0, name.find(' ')).c_str() + "_up.bin").size() != size) {
                    std::fprintf(stderr, "%s: upload incomplete\n", name.c_str());
                    return 1;
                }
                for (const char *f : {"/kavrin_down.bin", "/curl_down.bin", "/lftp_down.bin", "/ceiling_down.bin"})
                    QFile::remove(localDir + f);
                for (const char *f : {"/kavrin_up.bin", "/curl_up.bin", "/lftp_up.bin", "/ceiling_up.bin"})
                    QFile::remove(homeDir + f);
            }
        }
    }

    std::printf("%lld MiB over loopback with vsftpd, files in %s, active mode unless named passive, %d rounds in rotating order;\n"
                "connect + login + transfer to the final reply; MiB/s as median [slowest .. fastest];\n"
                "ceiling: plain blocking calls with %zu KiB blocks\n",
                mib, qPrintable(QFileInfo(localDir).path()), rounds, ceilingBlocks.front() / 1024);
    for (Case c : cases) {
        std::printf("%s\n", caseName(c));
        std::map<std::string, double> rate;
        for (const auto &[name, client] : clients) {
            const Spread s = spreadOf(seconds[{int(c), name}]);
            rate[name] = mib / s.median;
            std::printf("  %-13s %7.0f MiB/s  [%5.0f .. %5.0f]\n", name.c_str(), mib / s.median, mib / s.high,
                        mib / s.low);
        }
        std::printf("  kavrin / ceiling %.2f   kavrin / curl %.2f", rate["kavrin"] / rate["ceiling"],
                    rate["kavrin"] / rate["curl"]);
        if (haveLftp)
            std::printf("   kavrin / lftp %.2f", rate["kavrin"] / rate["lftp"]);
        std::printf("\n  passive: kavrin passive / curl passive %.2f\n", rate["kavrin passive"] / rate["curl passive"]);
    }

    // The window during a download to a file: the longest time between two
    // passes of its event loop, and how soon the cancel button ends it.
    std::vector<double> gaps, cancels;
    for (int r = 0; r < rounds; ++r) {
        t.window.show();
        const auto watched = kavbench::watchCancelledRun(
            int(std::min<qint64>(300, mib / 4)), [&] { t.window.BB_abortClick(); },
            [&](const std::function<void()> &begin) {
                begin();
                return kavrinRun(t, Case::DownloadFile, localDir).has_value();
            });
        QFile::remove(localDir + "/kavrin_down.bin");
        if (!watched) {
            std::fprintf(stderr, "the cancelled download did not end as cancelled\n");
            return 1;
        }
        gaps.push_back(watched->longestGapMs);
        cancels.push_back(watched->cancelMs);
    }
    const Spread g = spreadOf(gaps), k = spreadOf(cancels);
    std::printf("kavrin's window during a download to a file, %d rounds, ms as median [fastest .. slowest]\n"
                "  longest time between two event loop passes %6.1f  [%5.1f .. %5.1f]\n"
                "  cancel button to the transfer's end        %6.1f  [%5.1f .. %5.1f]\n",
                rounds, g.median, g.low, g.high, k.median, k.low, k.high);
    return 0;
}
