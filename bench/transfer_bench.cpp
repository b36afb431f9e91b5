// Throughput of the real SendFile/ReceiveFile, with their event pumping and
// progress window, against vsftpd on loopback, beside curl (active mode) and
// lftp (passive mode off), alternating runs in one invocation; then both
// again in passive mode (EPSV), beside curl in passive mode.
// Run inside a private network namespace: bench/run transfer_bench [MiB] [runs]

#include "bench_support.h"
#include "ftp_server.h"
#include "transfer_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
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
        f.open(QIODevice::WriteOnly);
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
    t.login();
    if (!t.session.isConnected()) {
        std::fprintf(stderr, "could not log in\n");
        return 1;
    }
    t.window.show();

    std::map<std::string, std::vector<double>> seconds;
    const QString url = QStringLiteral("ftp://kim:secret@127.0.0.1/");
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        if (!t.engine->ReceiveFile(QStringLiteral("served.bin"), localDir + "/kavrin_down.bin", true))
            return 1;
        seconds["kavrin download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!t.engine->SendFile(QStringLiteral("source.bin"), QStringLiteral("kavrin_up.bin")))
            return 1;
        seconds["kavrin upload"].push_back(clock.nsecsElapsed() / 1e9);

        clock.restart();
        if (!run("curl", {"-s", "-P", "-", "-o", localDir + "/curl_down.bin", url + "served.bin"}))
            return 1;
        seconds["curl download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!run("curl", {"-s", "-P", "-", "-T", localDir + "/source.bin", url + "curl_up.bin"}))
            return 1;
        seconds["curl upload"].push_back(clock.nsecsElapsed() / 1e9);

        const QString lftp = QStringLiteral("set ftp:passive-mode off; set net:max-retries 1; %1; bye");
        clock.restart();
        if (!run("lftp", {"-u", "kim,secret", "-e", lftp.arg("get served.bin -o " + localDir + "/lftp_down.bin"), "127.0.0.1"}))
            return 1;
        seconds["lftp download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!run("lftp", {"-u", "kim,secret", "-e", lftp.arg("put " + localDir + "/source.bin -o lftp_up.bin"), "127.0.0.1"}))
            return 1;
        seconds["lftp upload"].push_back(clock.nsecsElapsed() / 1e9);
        for (const char *f : {"/kavrin_down.bin", "/curl_down.bin", "/lftp_down.bin"})
            QFile::remove(localDir + f);

        // Passive mode: the program connects to the server's port, as curl does by default.
        t.session.setDataMode(kav::Session::DataMode::Passive, 15000);
        clock.restart();
        if (!t.engine->ReceiveFile(QStringLiteral("served.bin"), localDir + "/kavrin_down.bin", true))
            return 1;
        seconds["kavrin passive download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!t.engine->SendFile(QStringLiteral("source.bin"), QStringLiteral("kavrin_up.bin")))
            return 1;
        seconds["kavrin passive upload"].push_back(clock.nsecsElapsed() / 1e9);
        t.session.setDataMode(kav::Session::DataMode::Active, 15000);
        clock.restart();
        if (!run("curl", {"-s", "-o", localDir + "/curl_down.bin", url + "served.bin"}))
            return 1;
        seconds["curl passive download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!run("curl", {"-s", "-T", localDir + "/source.bin", url + "curl_up.bin"}))
            return 1;
        seconds["curl passive upload"].push_back(clock.nsecsElapsed() / 1e9);
        for (const char *f : {"/kavrin_down.bin", "/curl_down.bin"})
            QFile::remove(localDir + f);
    }
    if (QFileInfo(homeDir + "/kavrin_up.bin").size() != size) {
        std::fprintf(stderr, "upload incomplete\n");
        return 1;
    }

    std::printf("%lld MiB over loopback with vsftpd, median of %d runs\n", mib, runs);
    auto rate = [&](const std::string &key) { return mib / kavbench::median(seconds[key]); };
    for (const char *dir : {"download", "upload"}) {
        const double k = rate(std::string("kavrin ") + dir), c = rate(std::string("curl ") + dir),
                     l = rate(std::string("lftp ") + dir);
        std::printf("  %-8s kavrin %7.0f MiB/s   curl %7.0f MiB/s   lftp %7.0f MiB/s   kavrin/curl %.2f\n", dir, k,
                    c, l, k / c);
    }
    for (const char *dir : {"download", "upload"}) {
        const double k = rate(std::string("kavrin passive ") + dir), c = rate(std::string("curl passive ") + dir);
        std::printf("  passive %-8s kavrin %7.0f MiB/s   curl %7.0f MiB/s   kavrin/curl %.2f\n", dir, k, c, k / c);
    }
    return 0;
}
