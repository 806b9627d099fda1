#!/usr/bin/python3
"""A fake dictation server for tests, on 127.0.0.1, speaking the "/sdk-" requests and XML replies.

Usage: fake_dictation_server.py STATE LOG [CERT KEY]

Prints its port on the first line of its output once it accepts connections. STATE is a JSON file
with the server's data and the switches of its error cases; it is read again whenever it changes,
and the server writes its own changes (transcript statuses, uploads) back to it. LOG gets one line
per event, "<kind> <hex bytes>": "request" (the whole request, head and body), "ok" (the 3 bytes
that asked for a file), "upload" (an upload's file bytes), "tls-failed" (a handshake that failed).
With CERT and KEY every connection is wrapped in TLS with that certificate.

State (every key optional):
  "application", "major", "minor", "sdk", "machine", "description", "database": server details
  "users": [{"email", "password", "name", "authority", "roles": ["typist", "speaker"], "comment"}]
  "recordings": [{"id", "uploader", "uploadername", "uploadtime", "filename", "milliseconds",
                  "tags": [{"label", "value"}], "notes", "text" (the file's bytes, Latin-1)}]
  "attachments": [{"id", "recording", "filename", "text"}]
  "transcripts": [{"id", "recording", "status", "priority", "deadline"}]
  "uploads": {transcript id: {"name", "text"}}   (written by the server)
  "faults": switches of the error cases, each either global or {command: value}:
    "fail": {command: description}     the reply says success "false" with that description
    "omit": {command: [paths]}          elements left out of the reply ("result/description")
    "piece": n                          replies go out in pieces of n bytes with a short pause
    "trailing": text                    sent after "</velmora>" (the reply then never ends)
    "endless": true                     the reply's XML never ends: filler until the client goes
    "silent": [commands]                these requests get no reply at all
    "bytecount": text                   the announced file's "bytecount" as it stands
    "md5upper": true                    the announced file's MD5 in upper-case letters
    "short": n                          only n bytes of the file are sent, then the close
    "nosession": true                   requests are answered without a session check
"""
import hashlib
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import uuid
import xml.etree.ElementTree as ET

STATE_PATH, LOG_PATH = sys.argv[1], sys.argv[2]
CONTEXT = None
if len(sys.argv) > 4:
    CONTEXT = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    CONTEXT.load_cert_chain(sys.argv[3], sys.argv[4])

LOCK = threading.Lock()
STATE = {'mtime': None, 'data': {}}  # 'mtime': what identifies the file read last
SESSIONS = {}  # session id -> e-mail
MAX_HEAD = 65536
MAX_BODY = 1 << 24


def log(kind, data):
    with LOCK:
        with open(LOG_PATH, 'a') as out:
            out.write(kind + ' ' + (data.hex() or 'e') + '\n')


def load_state():
    """The current state, read again when the file changed. Call with LOCK held."""
    try:
        info = os.stat(STATE_PATH)
    except OSError:
        return STATE['data']
    # Every write replaces the file (a new inode), also within one tick of the clock.
    mtime = (info.st_ino, info.st_mtime_ns, info.st_size)
    if mtime != STATE['mtime']:
        with open(STATE_PATH) as source:
            STATE['data'] = json.load(source)
        STATE['mtime'] = mtime
    return STATE['data']


def save_state(data):
    """Writes the state back whole (temporary file and rename). Call with LOCK held."""
    temporary = STATE_PATH + '.tmp'
    with open(temporary, 'w') as out:
        json.dump(data, out, indent=1)
    os.replace(temporary, STATE_PATH)
    info = os.stat(STATE_PATH)
    STATE['mtime'] = (info.st_ino, info.st_mtime_ns, info.st_size)


def fault(data, name, command):
    """The switch `name` for `command`: its global value, or its value for the command."""
    value = data.get('faults', {}).get(name)
    if isinstance(value, dict):
        return value.get(command)
    if isinstance(value, list):
        return command in value
    return value


def add(parent, name, text=None):
    element = ET.SubElement(parent, name)
    if text is not None:
        element.text = str(text)
    return element


class Reply:
    def __init__(self, command):
        self.command = command
        self.root = ET.Element('velmora')
        self.success = True
        self.description = 'OK'
        self.file = None  # (name, bytes)

    def fail(self, description):
        self.success = False
        self.description = description

    def render(self, data):
        result = ET.Element('result')
        add(result, 'command', self.command)
        add(result, 'success', 'true' if self.success else 'false')
        add(result, 'description', self.description)
        self.root.insert(0, result)
        if self.file and self.success:
            name, content = self.file
            md5 = hashlib.md5(content).hexdigest()
            if fault(data, 'md5upper', self.command):
                md5 = md5.upper()
            count = fault(data, 'bytecount', self.command)
            element = add(self.root, 'file')
            add(element, 'name', name)
            add(element, 'bytecount', count if count is not None else len(content))
            add(element, 'md5hash', md5)
        for path in fault(data, 'omit', self.command) or []:
            parent_path, _, last = path.rpartition('/')
            parent = self.root.find(parent_path) if parent_path else self.root
            if parent is not None:
                for child in parent.findall(last):
                    parent.remove(child)
        body = b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(self.root)
        return b'HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n' + body


def user_element(parent, user):
    element = add(parent, 'user')
    add(element, 'email', user.get('email', ''))
    add(element, 'name', user.get('name', ''))
    add(element, 'authority', user.get('authority', 'None'))
    roles = add(element, 'roles')
    for role in user.get('roles', []):
        add(roles, role)
    add(element, 'comment', user.get('comment', ''))


def recording_element(parent, data, recording):
    element = add(parent, 'recording')
    add(element, 'id', recording['id'])
    uploader = add(element, 'uploaduser')
    add(uploader, 'email', recording.get('uploader', ''))
    add(uploader, 'name', recording.get('uploadername', ''))
    add(element, 'uploadtime', recording.get('uploadtime', '2026-01-02 03:04:05'))
    add(element, 'filename', recording.get('filename', 'dictation.wav'))
    add(element, 'bytecount', len(recording.get('text', '').encode('latin-1')))
    add(element, 'milliseconds', recording.get('milliseconds', 0))
    if 'tags' in recording:
        tags = add(element, 'tags')
        for tag in recording['tags']:
            entry = add(tags, 'tag')
            add(entry, 'label', tag.get('label', ''))
            if 'value' in tag:
                add(entry, 'value', tag['value'])
    add(element, 'notes', recording.get('notes', ''))


def answer(data, command, params, session_email):
    """The reply to one request; may change `data` (returns whether it did)."""
    reply = Reply(command)
    changed = False
    if command == 'logon':
        for user in data.get('users', []):
            if user.get('email') == params.get('email') and \
                    user.get('password') == params.get('password'):
                session = uuid.uuid4().hex
                SESSIONS[session] = user['email']
                add(add(reply.root, 'session'), 'id', session)
                break
        else:
            reply.fail('Invalid e-mail address or password')
        return reply, changed
    if command != 'server-getdetails' and session_email is None and \
            not fault(data, 'nosession', command):
        reply.fail('Not logged on')
        return reply, changed
    failure = fault(data, 'fail', command)
    if failure:
        if command == 'logoff':
            SESSIONS.pop(params.get('session'), None)
        reply.fail(failure)
        return reply, changed
    if command == 'logoff':
        SESSIONS.pop(params.get('session'), None)
    elif command == 'server-getdetails':
        server = add(reply.root, 'server')
        application = add(server, 'application')
        add(application, 'name', data.get('application', 'Velmora Server'))
        version = add(application, 'version')
        add(version, 'major', data.get('major', 5))
        add(version, 'minor', data.get('minor', 2))
        add(application, 'sdk', data.get('sdk', 4))
        machine = add(server, 'machine')
        add(machine, 'name', data.get('machine', 'fake-server'))
        add(machine, 'description', data.get('description', 'The fake dictation server'))
        add(add(server, 'database'), 'id', data.get('database', 'DB00000000000001'))
    elif command == 'user-getdetails':
        users = add(reply.root, 'userlist')
        for user in data.get('users', []):
            if user.get('email') == params.get('email'):
                user_element(users, user)
    elif command == 'record-getdetails':
        recordings = add(reply.root, 'recordinglist')
        for recording in data.get('recordings', []):
            if recording.get('id') == params.get('id'):
                recording_element(recordings, data, recording)
    elif command in ('record-download', 'attach-download'):
        table = data.get('recordings' if command == 'record-download' else 'attachments', [])
        for entry in table:
            if entry.get('id') == params.get('id'):
                reply.file = (entry.get('filename', 'file'), entry.get('text', '').encode('latin-1'))
                break
        else:
            reply.fail('Not found')
    elif command == 'attach-getdetails':
        attachments = add(reply.root, 'attachmentlist')
        for attachment in data.get('attachments', []):
            if attachment.get('recording') == params.get('recording'):
                element = add(attachments, 'attachment')
                add(element, 'id', attachment['id'])
                add(element, 'recording', attachment['recording'])
                add(element, 'filename', attachment.get('filename', 'attachment'))
                add(element, 'bytecount', len(attachment.get('text', '').encode('latin-1')))
    elif command == 'script-getdetails':
        transcripts = add(reply.root, 'transcriptlist')
        for transcript in data.get('transcripts', []):
            element = add(transcripts, 'transcript')
            add(element, 'id', transcript['id'])
            add(element, 'recording', transcript.get('recording', '0'))
            add(element, 'status', transcript.get('status', 'Assigned'))
            add(element, 'priority', transcript.get('priority', 'Normal'))
            if 'deadline' in transcript:
                add(element, 'deadline', transcript['deadline'])
    elif command == 'script-setstatus':
        for transcript in data.get('transcripts', []):
            if transcript.get('id') == params.get('id'):
                transcript['status'] = params.get('status', '')
                changed = True
                break
        else:
            reply.fail('Transcript not found')
    elif command == 'script-upload':
        pass  # the bytes follow; Handler.upload finishes it
    else:
        reply.fail('Unknown request')
    return reply, changed


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        if CONTEXT:
            try:
                self.request = CONTEXT.wrap_socket(self.request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                log('tls-failed', str(error).encode())
                self.request = None
                return
        super().setup()

    def finish(self):
        if self.request is not None:
            super().finish()

    def send(self, data, raw):
        piece = fault(data, 'piece', None) or 0
        if piece:
            for start in range(0, len(raw), piece):
                self.wfile.write(raw[start:start + piece])
                self.wfile.flush()
                time.sleep(0.002)
        else:
            self.wfile.write(raw)
            self.wfile.flush()

    def handle(self):
        if self.request is None:
            return
        head = b''
        while not head.endswith(b'\r\n\r\n'):
            line = self.rfile.readline(MAX_HEAD)
            if not line or len(head) > MAX_HEAD:
                return
            head += line
        lines = head.decode('latin-1').split('\r\n')
        method, target = lines[0].split(' ')[0], lines[0].split(' ')[1]
        length = 0
        for line in lines[1:]:
            name, _, value = line.partition(':')
            if name.strip().lower() == 'content-length':
                length = min(int(value.strip()), MAX_BODY)
        body = self.rfile.read(length) if length else b''
        log('request', head + body)
        path, _, query = target.partition('?')
        params = dict(urllib.parse.parse_qsl(query if method == 'GET' else body.decode('latin-1'),
                                             keep_blank_values=True))
        command = path[len('/sdk-'):] if path.startswith('/sdk-') else path
        with LOCK:
            data = load_state()
            reply, changed = answer(data, command, params, SESSIONS.get(params.get('session')))
            if changed:
                save_state(data)
        if fault(data, 'silent', command):
            time.sleep(3600)
            return
        raw = reply.render(data)
        if fault(data, 'endless', command):
            raw = raw[:-len(b'</velmora>')]
            self.send(data, raw)
            try:
                while True:
                    self.wfile.write(b'<filler/>' * 1024)
            except OSError:
                return
        trailing = fault(data, 'trailing', command)
        if trailing:
            raw += trailing.encode()
        self.send(data, raw)
        if command == 'script-upload' and reply.success:
            self.upload(data, params)
        elif reply.file and reply.success:
            self.send_file(data, reply)

    def upload(self, data, params):
        size = int(params.get('filesize', '0'))
        content = self.rfile.read(size)
        log('upload', content)
        reply = Reply('script-upload')
        if len(content) != size or hashlib.md5(content).hexdigest() != params.get('filemd5hash'):
            reply.fail('Upload checksum mismatch')
        else:
            with LOCK:
                state = load_state()
                state.setdefault('uploads', {})[params.get('id', '')] = {
                    'name': params.get('filename', ''), 'text': content.decode('latin-1')}
                save_state(state)
        self.send(data, reply.render(data))

    def send_file(self, data, reply):
        request = self.rfile.read(3)
        if request:
            log('ok', request)
        if request != b'OK\0':
            return
        content = reply.file[1]
        short = fault(data, 'short', reply.command)
        if short is not None:
            content = content[:short]
        self.wfile.write(content)
        self.wfile.flush()


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that went away is no error of the server


if __name__ == '__main__':
    server = Server(('127.0.0.1', 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
