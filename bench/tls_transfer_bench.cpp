// Throughput over explicit TLS: the real SendFile/ReceiveFile with every
// connection encrypted, against vsftpd (ssl_enable, session reuse required)
// on loopback, beside `curl --ssl-reqd`, alternating runs.
// Run inside a private network namespace: bench/run tls_transfer_bench [MiB] [runs]

#include "bench_support.h"
#include "ftp_server.h"
#include "transfer_fixture.h"

#include "platform/scripted_dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <map>
#include <vector>

namespace {

bool run(const QString &program, const QStringList &args, const QString &dir = {})
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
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
    kavtest::ScratchDir home, local, keys;
    const QString homeDir = QString::fromStdString(home.path());
    const QString localDir = QString::fromStdString(local.path());
    const QString keyDir = QString::fromStdString(keys.path());
    if (!run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                         "server.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
                         "subjectAltName=DNS:localhost,IP:127.0.0.1"},
             keyDir))
        return 1;
    // The certificate is its own trust anchor, for Kavrin and curl alike.
    qputenv("SSL_CERT_FILE", QFile::encodeName(keyDir + "/server.pem"));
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
    server.addUser("kim", "secret", home.path())
        .addConfig("ssl_enable=YES")
        .addConfig("force_local_logins_ssl=YES")
        .addConfig("force_local_data_ssl=YES")
        .addConfig("rsa_cert_file=" + keys.file("server.pem"))
        .addConfig("rsa_private_key_file=" + keys.file("server.key"))
        .addConfig("ssl_ciphers=HIGH")
        .addConfig("require_ssl_reuse=YES");
    if (!server.start()) {
        std::fprintf(stderr, "vsftpd did not start\n");
        return 1;
    }

    kavtest::Transfers t(localDir);
    t.host.controls = kav::TypeControls{false, false, true};
    t.flow.profile.Connection.Encryption = kav::Security::Tls;
    t.login();
    if (!t.session.isConnected() || !t.session.isEncrypted()) {
        std::fprintf(stderr, "could not log in over TLS\n");
        return 1;
    }
    t.window.show();

    std::map<std::string, std::vector<double>> seconds;
    const QString url = QStringLiteral("ftp://kim:secret@127.0.0.1/");
    // curl in passive mode: its active mode over TLS fails in the namespace
    // ("sa_addr inet_ntop() failed", after a long wait). On loopback the
    // direction of the data connection's connect does not change the throughput.
    const QStringList curl{"-sS", "--ssl-reqd", "--cacert", keyDir + "/server.pem"};
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer clock;
        clock.start();
        if (!t.engine->ReceiveFile(QStringLiteral("served.bin"), localDir + "/kavrin_down.bin", true))
            return 1;
        seconds["kavrin download"].push_back(clock.nsecsElapsed() / 1e9);
        std::fprintf(stderr, "kavrin download %.2f s\n", seconds["kavrin download"].back());
        clock.restart();
        if (!t.engine->SendFile(QStringLiteral("source.bin"), QStringLiteral("kavrin_up.bin")))
            return 1;
        seconds["kavrin upload"].push_back(clock.nsecsElapsed() / 1e9);
        std::fprintf(stderr, "kavrin upload %.2f s\n", seconds["kavrin upload"].back());

        clock.restart();
        if (!run("curl", curl + QStringList{"-o", localDir + "/curl_down.bin", url + "served.bin"}))
            return 1;
        seconds["curl download"].push_back(clock.nsecsElapsed() / 1e9);
        clock.restart();
        if (!run("curl", curl + QStringList{"-T", localDir + "/source.bin", url + "curl_up.bin"}))
            return 1;
        seconds["curl upload"].push_back(clock.nsecsElapsed() / 1e9);
        if (QFileInfo(localDir + "/kavrin_down.bin").size() != size) {
            std::fprintf(stderr, "download incomplete\n");
            return 1;
        }
        for (const char *f : {"/kavrin_down.bin", "/curl_down.bin"})
            QFile::remove(localDir + f);
    }
    if (QFileInfo(homeDir + "/kavrin_up.bin").size() != size) {
        std::fprintf(stderr, "upload incomplete\n");
        return 1;
    }

    std::printf("%lld MiB over TLS on loopback with vsftpd, median of %d runs\n", mib, runs);
    auto rate = [&](const std::string &key) { return mib / kavbench::median(seconds[key]); };
    for (const char *dir : {"download", "upload"}) {
        const double k = rate(std::string("kavrin ") + dir), c = rate(std::string("curl ") + dir);
        std::printf("  %-8s kavrin %7.0f MiB/s   curl %7.0f MiB/s   kavrin/curl %.2f\n", dir, k, c, k / c);
    }
    return 0;
}
