#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/tls_peers_for_testing.h"

namespace tarvel::test {

// Debian's pyftpdlib (run by /usr/bin/python3) as an FTP peer on 127.0.0.1, serving `root` to the
// user "user" with the password "secret" (and to "anonymous"), plain or, with a certificate pair,
// with explicit TLS (AUTH TLS) or implicit TLS. Its handler subclass plays the server faults and
// oddities that pyftpdlib lacks, chosen by `mode`:
//   "" a standard server; "implicit" TLS from the first byte; "user230" logs on at USER;
//   "prot534" refuses PROT; "masquerade" names 127.0.0.2 in its 227 replies; "longline" answers
//   NOOP with a 100 KB line; "featbound" answers FEAT with endless continuation lines; "featsilent"
//   begins a FEAT reply and stops; "pasv300" and "pasv0" name a bad port; "endlesslist" sends a
//   listing that never ends; "selflist" shows one folder that holds itself; "silent" opens RETR's
//   data connection and sends nothing; "426" answers a completed upload with 426; "mlsdonly"
//   advertises MLSD alone and refuses it without a data connection; "hostile" lists the names
//   "../up.txt", "a/b.txt" and "ctl<U+0001>name.txt" and serves "hostile" for any RETR; "huge"
//   lists 100,000 files "f000000" ... in descending order; "elr" lets "user" list and read but
//   neither delete nor rename; "slowstor" (plain FTP only) takes an upload at 512 KB a second
//   through a small receive buffer; "list425" answers LIST and MLSD with 425; "pasv425" answers
//   PASV with 425; "retrdrop" answers RETR with 150 and then drops the connection; "retrcut" sends
//   a download's first 2 bytes, says again that the transfer starts (125), then closes the data
//   connection and answers 426, and "retrdie" dies there instead; "slowretr" sends a download at
//   16 KB a second and "holddele" leaves a DELE unanswered (the file stays), both while the file
//   "hold" exists in `folder` (a download then runs at full speed); "storsilent" takes an upload
//   whole and never sends its final reply.
// Every command line it receives is logged (Commands). Port() is 0 when it did not come up.
class PyFtpPeerForTesting {
 public:
  PyFtpPeerForTesting(const std::string& folder,
                      const std::string& root,
                      const std::string& mode = "",
                      const TestCertificatesForTesting::Pair* pair = nullptr)
      : folder_(folder) {
    mkdir(folder_.c_str(), 0700);
    WriteFileText(folder_ + "/peer.py", kScript);
    WriteFileText(folder_ + "/commands.txt", "");
    std::vector<std::string> argv = {"/usr/bin/python3", folder_ + "/peer.py", root,
                                     mode.empty() ? "standard" : mode, folder_ + "/commands.txt"};
    if (pair) {
      argv.push_back(pair->cert);
      argv.push_back(pair->key);
    }
    port_ = process_.StartAndReadPort(argv);
  }
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // Every command line so far, in order.
  std::vector<std::string> Commands() const {
    return PeerLogLinesForTesting(folder_ + "/commands.txt");
  }
  // Whether a command line begins with `prefix`.
  bool Received(const std::string& prefix) const {
    for (const std::string& line : Commands()) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    return false;
  }

 private:
  static constexpr char kScript[] = R"PY(
import logging, os, sys, warnings
warnings.simplefilter('ignore')
from pyftpdlib.log import config_logging
config_logging(level=logging.ERROR)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, mode, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
tls = len(sys.argv) > 5
if tls:
    from pyftpdlib.handlers import TLS_FTPHandler
    Base = TLS_FTPHandler
    Base.certfile, Base.keyfile = sys.argv[4], sys.argv[5]
else:
    Base = FTPHandler

HOSTILE = ['../up.txt', 'a/b.txt', 'ctl\x01name.txt']

def held():
    return os.path.exists(os.path.join(os.path.dirname(log_path), 'hold'))

def listing(kind):
    if mode == 'hostile':
        names = HOSTILE
    else:
        names = ['f%06d' % i for i in range(99999, -1, -1)]
    if kind == 'MLSD':
        lines = ['type=file;size=7;modify=20240305120000; ' + n for n in names]
    else:
        lines = ['-rw-r--r-- 1 o g 7 Mar 5 2024 ' + n for n in names]
    return ('\r\n'.join(lines) + '\r\n').encode('utf-8')

class Endless:
    def more(self):
        return b'-rw-r--r-- 1 owner group 1 Mar 5 2024 f\r\n' * 1000

class CutDownload:
    # The file's first bytes; then the server says again that the transfer starts (as pyftpdlib
    # does for each piece a handler pushes) and closes the data connection with 426, or
    # ("retrdie") dies.
    def __init__(self, handler, head):
        self.handler, self.head = handler, head
    def more(self):
        if self.head:
            head, self.head = self.head, b''
            return head
        self.handler.respond('125 Data connection already open. Transfer starting.')
        if mode == 'retrdie':
            os._exit(0)
        data = self.handler.data_channel
        data._resp = ('426 Transfer aborted; %d bytes transmitted.' % data.get_transmitted_bytes(),
                      logging.debug)
        data.close()
        return b''

class Handler(Base):
    def pre_process_command(self, line, cmd, arg):
        with open(log_path, 'a') as log:
            log.write(line + '\n')
        return super().pre_process_command(line, cmd, arg)
    def handle(self):
        if mode == 'implicit':
            self.secure_connection(self.ssl_context)
        else:
            super().handle()
    def handle_ssl_established(self):
        if mode == 'implicit' and not getattr(self, '_greeted', False):
            self._greeted = True
            Base.handle(self)
    def respond(self, resp, logfun=None):
        if mode == '426' and resp.startswith('226 Transfer complete'):
            resp = '426 Connection closed; transfer aborted.'
        if mode == 'storsilent' and resp.startswith('226 Transfer complete'):
            return
        if logfun:
            return super().respond(resp, logfun)
        return super().respond(resp)
    def ftp_USER(self, line):
        if mode == 'user230':
            self.username = line
            return self.handle_auth_success(root, '', 'Logged on without a password.')
        return super().ftp_USER(line)
    def ftp_PROT(self, line):
        if mode == 'prot534':
            return self.respond('534 Protection level not supported.')
        return super().ftp_PROT(line)
    def ftp_NOOP(self, line):
        if mode == 'longline':
            return self.respond('200 ' + 'x' * 100000)
        return super().ftp_NOOP(line)
    def ftp_FEAT(self, line):
        if mode == 'featbound':
            return self.push('211-Features:\r\n' + ' SIZE\r\n' * 20000)
        if mode == 'featsilent':
            return self.push('211-Features:\r\n')
        if mode == 'mlsdonly':
            return self.push('211-Features:\r\n MLSD\r\n211 End\r\n')
        return super().ftp_FEAT(line)
    def ftp_PASV(self, line):
        if mode == 'pasv425':
            return self.respond('425 Cannot open a passive data connection now.')
        if mode == 'pasv300':
            return self.respond('227 Entering passive mode (127,0,0,1,300,1).')
        if mode == 'pasv0':
            return self.respond('227 Entering passive mode (127,0,0,1,0,0).')
        return super().ftp_PASV(line)
    def ftp_LIST(self, path):
        if mode == 'list425':
            return self.respond("425 Can't open data connection.")
        if mode == 'endlesslist':
            return self.push_dtp_data(Endless(), isproducer=True, cmd='LIST')
        if mode == 'selflist':
            return self.push_dtp_data(b'drwxr-xr-x 2 o g 0 Mar 5 2024 self\r\n', cmd='LIST')
        if mode in ('hostile', 'huge'):
            return self.push_dtp_data(listing('LIST'), cmd='LIST')
        return super().ftp_LIST(path)
    def ftp_MLSD(self, path):
        if mode == 'list425':
            return self.respond("425 Can't open data connection.")
        if mode == 'endlesslist':
            return self.push_dtp_data(Endless(), isproducer=True, cmd='MLSD')
        if mode == 'selflist':
            return self.push_dtp_data(b'type=dir;size=0; self\r\n', cmd='MLSD')
        if mode in ('hostile', 'huge'):
            return self.push_dtp_data(listing('MLSD'), cmd='MLSD')
        if mode == 'mlsdonly' and self.data_channel is None and self._dtp_acceptor is None:
            return self.respond('425 Use PASV or PORT first.')
        return super().ftp_MLSD(path)
    def ftp_CWD(self, path):
        if mode == 'selflist':
            return self.respond('250 "/" is the current directory.')
        return super().ftp_CWD(path)
    def ftp_PWD(self, line):
        if mode == 'selflist':
            return self.respond('257 "/" is the current directory.')
        return super().ftp_PWD(line)
    def ftp_DELE(self, path):
        if mode == 'holddele' and held():
            return
        return super().ftp_DELE(path)
    def ftp_RETR(self, file):
        if mode == 'retrdrop':
            self.respond('150 File status okay. About to open data connection.')
            return self.close_when_done()
        if mode == 'silent':
            return self.respond('150 File status okay. About to open data connection.')
        if mode == 'hostile':
            return self.push_dtp_data(b'hostile', cmd='RETR')
        if mode in ('retrcut', 'retrdie'):
            with open(file, 'rb') as source:
                head = source.read(2)
            return self.push_dtp_data(CutDownload(self, head), isproducer=True, cmd='RETR')
        return super().ftp_RETR(file)

if mode == 'slowretr':
    from pyftpdlib.handlers import ThrottledDTPHandler
    class SlowSendDTP(ThrottledDTPHandler):
        # Slow while held, so that a download is still under way whenever the test looks.
        @property
        def write_limit(self):
            return 16 * 1024 if held() else 0
    Handler.dtp_handler = SlowSendDTP
if mode == 'masquerade':
    Handler.masquerade_address = '127.0.0.2'
if mode == 'slowstor':
    # Much of an upload waits on its way while the server takes it slowly.
    import socket
    from pyftpdlib.handlers import ThrottledDTPHandler
    class SlowDTP(ThrottledDTPHandler):
        read_limit = 512 * 1024
        def __init__(self, sock, cmd_channel):
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
            super().__init__(sock, cmd_channel)
    Handler.dtp_handler = SlowDTP
if mode == 'stordie':
    # The server dies once the first bytes of an upload are written: the upload is cut short.
    import os
    class DyingDTP(Handler.dtp_handler):
        def handle_read(self):
            super().handle_read()
            if self.receive and self.tot_bytes_received > 0 and self.file_obj is not None:
                self.file_obj.flush()
                os._exit(0)
        handle_read_event = handle_read  # the loop calls this name
    Handler.dtp_handler = DyingDTP
authorizer = DummyAuthorizer()
authorizer.add_user('user', 'secret', root, perm='elr' if mode == 'elr' else 'elradfmwMT')
authorizer.add_anonymous(root, perm='elradfmwMT')
Handler.authorizer = authorizer
Handler.banner = 'test peer ready'
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=False)
)PY";

  std::string folder_;
  PeerProcessForTesting process_;
  int port_ = 0;
};

// Debian's vsftpd on 127.0.0.1 in the foreground with a configuration of its own: anonymous
// log-on to `root` (which vsftpd requires not to be writable) with the writable subfolder
// "upload", TLS with the certificate pair, and TLS session reuse required on data connections.
// Runs as root (it drops to the "ftp" user for the session). Port() is 0 when it did not come up.
class VsftpdPeerForTesting {
 public:
  VsftpdPeerForTesting(const std::string& folder,
                       const std::string& root,
                       const TestCertificatesForTesting::Pair& pair) {
    mkdir(folder.c_str(), 0700);
    port_ = FreeLoopbackPortForTesting();
    const std::string config = folder + "/vsftpd.conf";
    WriteFileText(config,
                  "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                      std::to_string(port_) +
                      "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\n"
                      "no_anon_password=YES\nanon_root=" +
                      root +
                      "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                      "anon_other_write_enable=YES\nanon_umask=022\npasv_enable=YES\n"
                      "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                      "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                      "rsa_cert_file=" +
                      pair.cert + "\nrsa_private_key_file=" + pair.key +
                      "\nseccomp_sandbox=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n"
                      "xferlog_enable=NO\nvsftpd_log_file=" +
                      folder + "/vsftpd.log\n");
    if (!process_.Start({"/usr/sbin/vsftpd", config})) {
      port_ = 0;
      return;
    }
    for (int tries = 0; tries < 200 && !LoopbackPortAcceptsForTesting(port_); ++tries)
      usleep(50000);
    if (!LoopbackPortAcceptsForTesting(port_))
      port_ = 0;
  }
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  PeerProcessForTesting process_;
  int port_ = 0;
};

}  // namespace tarvel::test
