#!/usr/bin/env python3
"""A small SMTP server for the e-mail tests, on 127.0.0.1 (real sockets, nothing leaves the
machine). Prints its port on the first line of standard output, then serves until killed.

  smtp_server.py OUTDIR [--cert C --key K [--implicit-tls]] [--login USER:PASSWORD]
                 [--refuse ADDRESS] [--reply "VERB CODE TEXT"]

Every message received is written to OUTDIR/N.eml and parsed with Python's e-mail library:
OUTDIR/N.json holds the envelope (from, to, login used, whether TLS was on), the decoded
subject, the Message-ID, the text body, the attachments' names and content types and each
attachment's header names; each attachment's bytes go to OUTDIR/N-<filename>. Every AUTH
command is logged to OUTDIR/auth.log, one line each, with whether TLS was on.

--reply makes the server answer every MAIL, RCPT or DATA command, or the end of a message's
data (END), with that reply line instead (the message is then not stored).
"""
import argparse, base64, email, email.policy, json, os, socket, ssl, sys, threading

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--cert"); ap.add_argument("--key")
    ap.add_argument("--implicit-tls", action="store_true")
    ap.add_argument("--login")
    ap.add_argument("--refuse", action="append", default=[])
    ap.add_argument("--reply", action="append", default=[])
    a = ap.parse_args()
    a.replies = dict(r.split(" ", 1) for r in a.reply)
    context = None
    if a.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(a.cert, a.key)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    counter = [0]
    lock = threading.Lock()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=session, args=(conn, a, context, counter, lock), daemon=True).start()

def session(conn, a, context, counter, lock):
    tls = False
    try:
        if a.implicit_tls:
            conn = context.wrap_socket(conn, server_side=True)
            tls = True
        f = conn.makefile("rb")
        def send(line):
            conn.sendall((line + "\r\n").encode())
        send("220 localhost test SMTP")
        sender, rcpts, login = None, [], None
        while True:
            raw = f.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            verb = line.split(" ", 1)[0].upper()
            arg = line[len(verb):].strip()
            if verb in ("EHLO", "HELO"):
                ext = ["250-localhost"]
                if context and not tls:
                    ext.append("250-STARTTLS")
                if a.login and (tls or not context):
                    ext.append("250-AUTH PLAIN LOGIN")
                ext.append("250 8BITMIME")
                conn.sendall(("\r\n".join(ext) + "\r\n").encode())
            elif verb == "STARTTLS" and context and not tls:
                send("220 go ahead")
                conn = context.wrap_socket(conn, server_side=True)
                f = conn.makefile("rb")
                tls = True
            elif verb == "AUTH":
                with open(os.path.join(a.outdir, "auth.log"), "a") as log:
                    log.write(("tls " if tls else "plain ") + arg + "\n")
                parts = arg.split()
                if parts[0].upper() == "PLAIN":
                    if len(parts) > 1:
                        token = parts[1]
                    else:
                        send("334 "); token = f.readline().decode().strip()
                    _, user, pw = base64.b64decode(token).decode().split("\0")
                else:
                    send("334 " + base64.b64encode(b"Username:").decode())
                    user = base64.b64decode(f.readline().strip()).decode()
                    send("334 " + base64.b64encode(b"Password:").decode())
                    pw = base64.b64decode(f.readline().strip()).decode()
                if a.login and a.login == user + ":" + pw:
                    login = user
                    send("235 accepted")
                else:
                    send("535 authentication failed")
            elif verb in ("MAIL", "RCPT", "DATA") and verb in a.replies:
                send(a.replies[verb])
            elif verb == "MAIL":
                if a.login and not login:
                    send("530 authentication required"); continue
                sender = arg.split(":", 1)[1].strip().strip("<>")
                rcpts = []
                send("250 ok")
            elif verb == "RCPT":
                who = arg.split(":", 1)[1].strip().strip("<>")
                if who in a.refuse:
                    send("550 no such user here")
                else:
                    rcpts.append(who); send("250 ok")
            elif verb == "DATA":
                send("354 end with .")
                data = []
                while True:
                    l = f.readline()
                    if l in (b".\r\n", b".\n", b""):
                        break
                    if l.startswith(b".."):
                        l = l[1:]
                    data.append(l)
                if "END" in a.replies:
                    send(a.replies["END"]); continue
                store(b"".join(data), sender, rcpts, login, tls, a.outdir, counter, lock)
                send("250 stored")
            elif verb == "RSET":
                sender, rcpts = None, []; send("250 ok")
            elif verb == "NOOP":
                send("250 ok")
            elif verb == "QUIT":
                send("221 bye"); return
            else:
                send("502 not implemented")
    except (OSError, ssl.SSLError, ValueError):
        return
    finally:
        try: conn.close()
        except OSError: pass

def store(raw, sender, rcpts, login, tls, outdir, counter, lock):
    with lock:
        counter[0] += 1
        n = counter[0]
    base = os.path.join(outdir, str(n))
    with open(base + ".eml", "wb") as out:
        out.write(raw)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    body = msg.get_body(preferencelist=("plain",))
    names, types, headers = [], [], []
    for part in msg.iter_attachments():
        name = part.get_filename()
        names.append(name)
        types.append(part.get_content_type() +
                     ("; charset=" + part.get_content_charset() if part.get_content_charset() else ""))
        headers.append([k.lower() for k in part.keys()])
        with open(base + "-" + os.path.basename(name or "unnamed"), "wb") as out:
            out.write(part.get_payload(decode=True))
    summary = {"from": sender, "to": rcpts, "login": login, "tls": tls,
               "subject": str(msg["subject"]), "header_to": str(msg["to"]),
               "message_id": msg["message-id"] and str(msg["message-id"]),
               "defects": [type(d).__name__ for p in msg.walk() for d in p.defects],
               "body": body.get_content() if body else "", "attachments": names,
               "attachment_types": types, "attachment_headers": headers}
    with open(base + ".json.tmp", "w") as out:
        json.dump(summary, out)
    os.rename(base + ".json.tmp", base + ".json")

if __name__ == "__main__":
    main()
