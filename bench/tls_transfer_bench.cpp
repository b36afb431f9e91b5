// Throughput over explicit TLS: the real SendFile/ReceiveFile with every
// connection encrypted, against vsftpd (ssl_enable, session reuse required)
// on loopback, beside a ceiling (a minimal client of plain blocking calls and
// OpenSSL, 1 MiB blocks), `curl --ssl-reqd` and lftp (ftp:ssl-force), all in
// passive mode, for a download to a file and an upload.
//
// Every client is timed over the same span: from its connect through both
// handshakes, login and the transfer to the final reply of the data command.
// Process start-up is left out for all of them (curl reports its own
// time_total; lftp is timed between two shell escapes that print the clock;
// Kavrin and the ceiling run in this process). The order of the clients
// rotates from round to round; each figure is the median of the rounds with
// the slowest and fastest beside it.
//
// Run inside a private network namespace:
//     bench/run tls_transfer_bench [MiB] [rounds]

#include "bench_support.h"
#include "ftp_server.h"
#include "minimal_tls_client.h"
#include "transfer_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using kavbench::runProgram;
using kavbench::spreadOf;
using kavbench::Spread;

namespace {

enum class Case { DownloadFile, Upload };
const char *caseName(Case c) { return c == Case::DownloadFile ? "download -> file" : "upload"; }

} // namespace

int main(int argc, char **argv)
{
    kavbench::HeadlessApp app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (mib < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: tls_transfer_bench [MiB] [rounds]\n");
        return 2;
    }
    const qint64 size = mib * 1024 * 1024;

    if (!kavtest::VsftpdServer::available()) {
        std::fprintf(stderr, "vsftpd needs real root here\n");
        return 1;
    }
    kavtest::ScratchDir home, local, keys;
    const QString homeDir = QString::fromStdString(home.path());
    const QString localDir = QString::fromStdString(local.path());
    const QString keyDir = QString::fromStdString(keys.path());
    if (!runProgram("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                                "server.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
                                "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                    keyDir))
        return 1;
    // The certificate is its own trust anchor, for every client alike.
    const QString pem = keyDir + "/server.pem";
    qputenv("SSL_CERT_FILE", QFile::encodeName(pem));
    // The server speaks TLS 1.2 at most: with 1.3, vsftpd 3.0.3 fails curl's and
    // lftp's uploads ("426 Failure reading network stream": the session tickets
    // it sends on the data connection are never read, so their close becomes a
    // reset). Every client then does the same work.
    {
        QFile conf(keyDir + "/openssl.cnf");
        if (!conf.open(QIODevice::WriteOnly))
            return 1;
        conf.write("openssl_conf = default_conf\n[default_conf]\nssl_conf = ssl_sect\n[ssl_sect]\n"
                   "system_default = system_default_sect\n[system_default_sect]\nMaxProtocol = TLSv1.2\n");
    }
    qputenv("OPENSSL_CONF", QFile::encodeName(keyDir + "/openssl.cnf"));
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
    t.window.show();
    auto kavrin = [&](Case c) -> std::optional<double> {
        kav::SessionProfile &p = t.flow.profile;
        p.Connection.Encryption = kav::Security::Tls;
        p.Connection.Mode = kav::DataMode::Passive;
        QElapsedTimer clock;
        clock.start();
        t.login();   // connect, both handshakes, login
        if (!t.session.isConnected() || !t.session.isEncrypted()) {
            std::fprintf(stderr, "kavrin could not log in over TLS\n");
            return std::nullopt;
        }
        const bool ok = c == Case::DownloadFile
            ? t.engine->ReceiveFile(QStringLiteral("served.bin"), localDir + "/kavrin_down.bin", true)
            : t.engine->SendFile(localDir + "/source.bin", QStringLiteral("kavrin_up.bin"));
        const double seconds = clock.nsecsElapsed() / 1e9;
        t.flow.BB_DisconnectClick();
        if (!ok)
            return std::nullopt;
        return seconds;
    };
    auto ceiling = [&](Case c) -> std::optional<double> {
        const std::string file = c == Case::DownloadFile ? local.file("ceiling_down.bin") : local.file("source.bin");
        const int fd = c == Case::Upload ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC)
                                         : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QElapsedTimer clock;
        clock.start();
        kavbench::MinimalTlsClient m(1 << 20);
        bool ok = fd >= 0 && m.login("kim", "secret")
               && (c == Case::Upload ? m.send("STOR ceiling_up.bin", fd) : m.receive("RETR served.bin", fd));
        const double seconds = clock.nsecsElapsed() / 1e9;
        ok = (fd < 0 || ::close(fd) == 0) && ok;
        m.quit();
        if (!ok)
            return std::nullopt;
        return seconds;
    };
    const QString url = QStringLiteral("ftp://kim:secret@127.0.0.1/");
    auto curl = [&](Case c) -> std::optional<double> {
        QStringList args{"-sS", "--ssl-reqd", "--cacert", pem, "-w", "%{time_total}"};
        if (c == Case::DownloadFile)
            args << "-o" << localDir + "/curl_down.bin" << url + "served.bin";
        else
            args << "-T" << localDir + "/source.bin" << url + "curl_up.bin";
        const auto out = runProgram(QStringLiteral("curl"), args);
        if (!out)
            return std::nullopt;
        return out->trimmed().toDouble();
    };
    auto lftp = [&](Case c) -> std::optional<double> {
        const QString transfer = c == Case::DownloadFile ? "get served.bin -o " + localDir + "/lftp_down.bin"
                                                         : "put " + localDir + "/source.bin -o lftp_up.bin";
        const QString script = "set ftp:ssl-force true\nset ftp:ssl-protect-data true\nset ssl:ca-file " + pem
                             + "\nset net:max-retries 1\nset xfer:clobber on\nopen -u kim,secret 127.0.0.1\n"
                               "!date +%s.%N\n" + transfer + "\n!date +%s.%N\nbye";
        const auto out = runProgram(QStringLiteral("lftp"), {"-c", script});
        if (!out)
            return std::nullopt;
        const QList<QByteArray> marks = out->trimmed().split('\n');
        if (marks.size() < 2)
            return std::nullopt;
        return marks.last().toDouble() - marks.first().toDouble();
    };

    using Client = std::function<std::optional<double>(Case)>;
    std::vector<std::pair<std::string, Client>> clients{{"ceiling", ceiling}, {"kavrin", kavrin}, {"curl", curl}};
    // lftp takes part when it is installed and can meet the server's demand for session reuse.
    std::string lftpNote;
    if (QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty())
        lftpNote = "lftp is not installed";
    else if (!lftp(Case::DownloadFile))
        lftpNote = "lftp could not download from this server (see above)";
    else
        clients.push_back({"lftp", lftp});
    QFile::remove(localDir + "/lftp_down.bin");

    const std::vector<Case> cases{Case::DownloadFile, Case::Upload};
    std::map<std::pair<int, std::string>, std::vector<double>> seconds;
    for (int r = 0; r < rounds; ++r)
        for (Case c : cases)
            for (size_t i = 0; i < clients.size(); ++i) {
                const auto &[name, client] = clients[(i + size_t(r)) % clients.size()];
                const auto s = client(c);
                const QString moved = c == Case::DownloadFile ? localDir + "/" + name.c_str() + "_down.bin"
                                                              : homeDir + "/" + name.c_str() + "_up.bin";
                if (!s || QFileInfo(moved).size() != size) {
                    std::fprintf(stderr, "%s: %s failed or incomplete\n", name.c_str(), caseName(c));
                    return 1;
                }
                QFile::remove(moved);
                seconds[{int(c), name}].push_back(*s);
            }

    double load[3] = {0, 0, 0};
    (void)!::getloadavg(load, 3);
    std::printf("%lld MiB over TLS 1.2 on loopback with vsftpd, passive mode, %d rounds in rotating order;\n"
                "connect + handshakes + login + transfer to the final reply; MiB/s as median [slowest .. fastest];\n"
                "ceiling: plain blocking calls and OpenSSL, 1024 KiB blocks; load average %.2f %.2f %.2f\n",
                mib, rounds, load[0], load[1], load[2]);
    if (!lftpNote.empty())
        std::printf("(%s)\n", lftpNote.c_str());
    for (Case c : cases) {
        std::printf("%s\n", caseName(c));
        std::map<std::string, double> rate;
        for (const auto &[name, client] : clients) {
            const Spread s = spreadOf(seconds[{int(c), name}]);
            rate[name] = mib / s.median;
            std::printf("  %-8s %7.0f MiB/s  [%5.0f .. %5.0f]\n", name.c_str(), mib / s.median, mib / s.high,
                        mib / s.low);
        }
        std::printf("  kavrin / ceiling %.2f   kavrin / curl %.2f", rate["kavrin"] / rate["ceiling"],
                    rate["kavrin"] / rate["curl"]);
        if (rate.count("lftp"))
            std::printf("   kavrin / lftp %.2f", rate["kavrin"] / rate["lftp"]);
        std::printf("\n");
    }
    return 0;
}
