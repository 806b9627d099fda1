#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/scoped_restore.h"
#include "platform/tls/tls_session.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"

extern char** environ;

namespace tarvel::test {

// A time-out that a loaded machine never reaches, for network tests where the time-out is not what
// is tested (peers are loopback processes that may be slow to be scheduled).
inline constexpr int kPatientMsForTesting = 60000;

// For tests: a test CA and server certificates made at test time with the openssl command, in a
// folder of the test's own. No private key is ever committed. Each pair is for the host
// "localhost" and the address 127.0.0.1 unless its name says otherwise.
class TestCertificatesForTesting {
 public:
  struct Pair {
    std::string cert;
    std::string key;
  };

  // Makes everything in `folder` (which must exist); false when the openssl command failed.
  bool Make(const std::string& folder) {
    folder_ = folder;
    caFile = folder + "/ca.pem";
    const std::string otherCa = folder + "/other-ca.pem";
    WriteFileText(folder + "/index.txt", "");
    WriteFileText(folder + "/serial", "1000\n");
    WriteFileText(folder + "/ca.cnf",
                  "[ca]\ndefault_ca = test\n[test]\ndir = " + folder +
                      "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
                      "default_md = sha256\npolicy = any\ncopy_extensions = copy\n"
                      "unique_subject = no\n[any]\ncommonName = supplied\n");
    return MakeCa(caFile, folder + "/ca.key", "Tarvel Test CA") &&
           MakeCa(otherCa, folder + "/other-ca.key", "Tarvel Other CA") &&
           Sign("host", "DNS:localhost,IP:127.0.0.1", caFile, {"-days", "2"}, &host) &&
           Sign("wrong", "DNS:other.invalid", caFile, {"-days", "2"}, &wrongHost) &&
           Sign("expired", "DNS:localhost,IP:127.0.0.1", caFile,
                {"-startdate", "20200101000000Z", "-enddate", "20200102000000Z"}, &expired) &&
           Sign("untrusted", "DNS:localhost,IP:127.0.0.1", otherCa, {"-days", "2"}, &untrusted);
  }

  std::string caFile;
  Pair host;
  Pair wrongHost;
  Pair expired;
  Pair untrusted;

 private:
  static bool MakeCa(const std::string& cert, const std::string& key, const std::string& name) {
    return RunTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days",
                    "2", "-subj", "/CN=" + name},
                   nullptr, nullptr) == 0;
  }
  bool Sign(const std::string& name,
            const std::string& altNames,
            const std::string& caCert,
            const std::vector<std::string>& validity,
            Pair* pair) {
    const std::string base = folder_ + "/" + name;
    pair->cert = base + ".pem";
    pair->key = base + ".key";
    WriteFileText(base + ".ext", "subjectAltName = " + altNames + "\n");
    if (RunTool(
            {"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", pair->key, "-out", base + ".csr", "-subj", "/CN=" + name},
            nullptr, nullptr) != 0) {
      return false;
    }
    std::string caKey = caCert.substr(0, caCert.size() - 4) + ".key";
    std::vector<std::string> argv = {
        "openssl", "ca",       "-batch",   "-notext",    "-config", folder_ + "/ca.cnf",
        "-cert",   caCert,     "-keyfile", caKey,        "-in",     base + ".csr",
        "-out",    pair->cert, "-extfile", base + ".ext"};
    argv.insert(argv.end(), validity.begin(), validity.end());
    std::string err;
    return RunTool(argv, nullptr, &err) == 0;
  }

  std::string folder_;
};

// Trusts the CA file `path` beside the system's CAs until the returned restorer forgets it.
inline ScopedRestore TrustCaForTesting(const std::string& path) {
  tls::SetExtraCaFile(path.c_str());
  return ScopedRestore([] { tls::SetExtraCaFile(nullptr); });
}

// A free TCP port on 127.0.0.1 (free when asked; a test peer binds it next).
inline int FreeLoopbackPortForTesting() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

// Whether a connection to 127.0.0.1:`port` is accepted now.
inline bool LoopbackPortAcceptsForTesting(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  const bool accepted = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return accepted;
}

// The complete lines of a peer's log file, each without its LF; a last line without one is left
// out (the peer may still be writing it).
inline std::vector<std::string> PeerLogLinesForTesting(const std::string& path) {
  const std::string log = ReadFileText(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(log.substr(start, end - start));
  return lines;
}

// The bytes that a peer logged as hex digits, two a byte.
inline std::string FromHexForTesting(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A child process started with an argument vector, its standard output on a pipe; ended with
// SIGTERM when this object goes.
class PeerProcessForTesting {
 public:
  PeerProcessForTesting() = default;
  PeerProcessForTesting(const PeerProcessForTesting&) = delete;
  PeerProcessForTesting& operator=(const PeerProcessForTesting&) = delete;
  ~PeerProcessForTesting() { Stop(); }

  bool Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
      return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    output_ = pipeFds[0];
    if (spawned != 0)
      pid_ = -1;
    return pid_ > 0;
  }
  // Starts a peer that prints its port as its first line of output; that port, 0 when it did not
  // come up.
  int StartAndReadPort(const std::vector<std::string>& argv) {
    return Start(argv) ? atoi(ReadLine().c_str()) : 0;
  }
  // One line of the child's output without its LF ("" at its end).
  std::string ReadLine() {
    std::string line;
    char c;
    while (output_ >= 0 && read(output_, &c, 1) == 1 && c != '\n')
      line += c;
    return line;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (output_ >= 0)
      close(output_);
    output_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// `openssl s_server` on 127.0.0.1 with a certificate pair and extra options, answering "GET /"
// with its status page. Port() is 0 when it did not come up.
class OpenSslServerForTesting {
 public:
  OpenSslServerForTesting(const TestCertificatesForTesting::Pair& pair,
                          const std::vector<std::string>& options = {}) {
    port_ = FreeLoopbackPortForTesting();
    std::vector<std::string> argv = {
        "openssl", "s_server", "-quiet", "-www",  "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   pair.cert,  "-key",   pair.key};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!process_.Start(argv)) {
      port_ = 0;
      return;
    }
    // Up when it accepts; each probe is a connection it serves and drops.
    for (int tries = 0; tries < 600 && !LoopbackPortAcceptsForTesting(port_); ++tries)
      usleep(50000);
    if (!LoopbackPortAcceptsForTesting(port_))
      port_ = 0;
  }
  int Port() const { return port_; }

 private:
  PeerProcessForTesting process_;
  int port_ = 0;
};

// Debian's python3 as an HTTP/1.0 peer on 127.0.0.1, plain or with TLS (a certificate pair),
// answering each request with the raw bytes set for its path (404 for others), optionally one
// byte at a time with a pause, and closing the connection without a TLS close alert. Replies may
// change while it runs; every request's bytes are kept (Requests) before it is answered. Port()
// is 0 when it did not come up.
class PythonHttpPeerForTesting {
 public:
  explicit PythonHttpPeerForTesting(const std::string& folder,
                                    const TestCertificatesForTesting::Pair* pair = nullptr)
      : folder_(folder) {
    mkdir(folder_.c_str(), 0700);
    WriteFileText(folder_ + "/peer.py", kScript);
    WriteRoutes();
    std::vector<std::string> argv = {"/usr/bin/python3", folder_ + "/peer.py",
                                     folder_ + "/routes.txt", folder_ + "/requests.txt"};
    if (pair) {
      argv.push_back(pair->cert);
      argv.push_back(pair->key);
    }
    port_ = process_.StartAndReadPort(argv);
  }
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

  // The reply to `path`: `raw` as it stands, with `pauseMs` after each byte when above 0.
  void Serve(const std::string& path, const std::string& raw, int pauseMs = 0) {
    routes_[path] = {raw, pauseMs};
    WriteRoutes();
  }
  // An HTTP/1.0 reply with a status, header lines (each ending in CR LF) and a body.
  static std::string Reply(int status, const std::string& headers, const std::string& body) {
    return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers + "\r\n" + body;
  }
  // Every request so far, head and body, in arrival order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const std::string& line : PeerLogLinesForTesting(folder_ + "/requests.txt"))
      requests.push_back(FromHexForTesting(line));
    return requests;
  }

 private:
  static constexpr char kScript[] = R"PY(
import re, socket, ssl, sys, threading, time
routes_path, log_path = sys.argv[1], sys.argv[2]
context = None
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
lock = threading.Lock()
def routes():
    table = {}
    for line in open(routes_path):
        path, pause, raw = line.split()
        table[bytes.fromhex(path).decode()] = (int(pause), b'' if raw == 'e' else bytes.fromhex(raw))
    return table
def serve(conn):
    try:
        if context:
            conn = context.wrap_socket(conn, server_side=True)
        data = b''
        while b'\r\n\r\n' not in data and len(data) < 1000000:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head = data.split(b'\r\n\r\n')[0]
        found = re.search(rb'\r\nContent-Length: (\d+)', head)
        if found:
            while len(data) < len(head) + 4 + int(found.group(1)):
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        path = head.split(b' ')[1].decode() if b' ' in head else ''
        with lock:
            with open(log_path, 'a') as log:
                log.write(data.hex() + '\n')
        pause, raw = routes().get(path, (0, b'HTTP/1.0 404 X\r\n\r\n'))
        if pause:
            for byte in raw:
                conn.sendall(bytes([byte]))
                time.sleep(pause / 1000.0)
        else:
            conn.sendall(raw)
    except Exception:
        pass
    finally:
        try:
            conn.close()
        except Exception:
            pass
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(16)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
)PY";

  static std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
    }
    return hex.empty() ? "e" : hex;  // "e": no bytes
  }
  void WriteRoutes() {
    std::string text;
    for (const auto& [path, reply] : routes_)
      text += Hex(path) + " " + std::to_string(reply.second) + " " + Hex(reply.first) + "\n";
    // Replaced whole, so that the peer never reads half a table.
    WriteFileText(folder_ + "/routes.tmp", text);
    rename((folder_ + "/routes.tmp").c_str(), (folder_ + "/routes.txt").c_str());
  }

  std::string folder_;
  std::map<std::string, std::pair<std::string, int>> routes_;
  PeerProcessForTesting process_;
  int port_ = 0;
};

}  // namespace tarvel::test
