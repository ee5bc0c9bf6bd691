#!/usr/bin/python3
"""Measures "quilbex --sign-in" against two peers in the same run:
peer_requests.py (Python with requests) and peer_libcurl (bare C over
libcurl, the physical limit). Each signs in and draws three times (plus the
draw that says they are used up) against the local services, in turn, each on
a freshly reset service. Each run must be accepted (signed in, three draws
won, then "used up"), and each peer's requests must be the tool's byte for
byte, or no figure is given. Reports the median CPU time (user + system) and
peak resident memory of each process and the quilbex/peer ratios.

Both programs are started through bench_daily_rusage (built beside the other
benchmarks), which forks them from a small process: a child that this Python
script forked itself would report at least the script's own peak memory.

With QUILBEX_CLI_DEB naming a quilbex-cli package, the program measured is
the one that package installs, unpacked with dpkg-deb, instead of BIN_DIR's.

usage: measure.py BIN_DIR [ROUNDS [RUSAGE_RUN [PEER_LIBCURL]]]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import urllib.request

COOKIE = "BBS_UNAME=%E5%BC%A0%E4%B8%89; UM_distinctid=sim-member-0001"
MESSAGE = "今天也要加油"
# Every alert channel configured as a member would, each one parsed and built
# by the run; none is sent, since they alert on failure and the run signs in.
NOTIFY_ALL = ("[NOTIFY]\r\nwhen=failure\r\n"
              "webhook=https://push.example.com/send?title={title}&text={text}\r\n"
              "smtp=smtps://mail.example.com:465\r\nsmtp_user=member@example.com\r\n"
              "smtp_password=secret\r\nmail_from=member@example.com\r\nmail_to=member@example.com\r\n"
              "serverchan=SCT0000bench\r\npushplus=0123456789abcdef0123456789abcdef\r\n"
              "bark=benchdevicekey\r\nbark_server=https://bark.example.com\r\n"
              "wecom=00000000-1111-2222-3333-444444444444\r\n"
              "dingtalk=benchaccesstoken\r\ndingtalk_secret=SECbenchsecret\r\n"
              "feishu=00000000-1111-2222-3333-555555555555\r\nfeishu_secret=benchsecret\r\n"
              "telegram_token=123456:bench-token\r\ntelegram_chat=123456789\r\n"
              "ntfy=https://ntfy.example.com/quilbex-bench\r\nntfy_token=tk_bench\r\n"
              "gotify=https://gotify.example.com\r\ngotify_token=AbenchToken\r\n")


def run_measured(rusage_run, argv, env=None):
    with tempfile.NamedTemporaryFile(mode="r", prefix="quilbex-bench-usage-") as report:
        child = subprocess.run([rusage_run, report.name] + argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               env=env)
        output = child.stdout.decode("utf-8", "replace")
        if child.returncode != 0:
            sys.exit("%s could not be measured:\n%s" % (argv[0], output))
        status, cpu, peak = report.read().split()
    if int(status) != 0:
        sys.exit("%s failed (%s):\n%s" % (argv[0], status, output))
    if "签到成功" not in output or output.count("恭喜您抽中") != 3 or "抽奖次数已用完" not in output:
        sys.exit("%s was not accepted by the services:\n%s" % (argv[0], output))
    return float(cpu), int(peak)


def fetch(url, method="GET"):
    return urllib.request.urlopen(urllib.request.Request(url, method=method)).read()


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    rusage_run = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else
                                 os.path.join(bin_dir, os.pardir, "bench", "bench_daily_rusage"))
    peer_c = os.path.abspath(sys.argv[4] if len(sys.argv) > 4 else
                             os.path.join(bin_dir, os.pardir, "bench", "bench_daily_peer_libcurl"))
    sim = subprocess.Popen([os.path.join(bin_dir, "quilbex-sim"), "--any-ports"], stdout=subprocess.PIPE, text=True)
    hosts = {}
    try:
        for line in sim.stdout:
            name, value = line.split()
            hosts[name] = value.split("://")[-1]
            if name == "ca":
                break
        folder = tempfile.mkdtemp(prefix="quilbex-bench-daily-")
        package = os.environ.get("QUILBEX_CLI_DEB")
        if package:
            subprocess.run(["dpkg-deb", "-x", package, os.path.join(folder, "root")], check=True)
            program = os.path.join(folder, "root", "usr", "lib", "quilbex", "quilbex")
        else:
            program = os.path.join(folder, "quilbex")
            shutil.copy(os.path.join(bin_dir, "quilbex"), folder)
        with open(os.path.join(folder, "Config.ini"), "w") as config:
            config.write("[HOSTS]\r\nforum=%s\r\napi=%s\r\nquote=%s\r\naccount=%s\r\n[TLS]\r\nca_file=%s\r\n" % (
                hosts["forum"], hosts["api"], hosts["quote"], hosts["account"], hosts["ca"]))
            config.write(NOTIFY_ALL)
        # Beside the program, where it reads the cookie when QUILBEX_CONFIG names its settings.
        with open(os.path.join(os.path.dirname(program), "Cookie.ini"), "w") as cookie:
            cookie.write("[COOKIE]\r\ncookie=%s\r\n" % COOKIE)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="", QUILBEX_CONFIG=os.path.join(folder, "Config.ini"))
        control = "http://%s" % hosts["control"]
        ours, peer, bare = [], [], []
        peer_args = [hosts["forum"], hosts["api"], hosts["ca"], COOKIE, MESSAGE]
        for _ in range(rounds):
            fetch(control + "/reset", "POST")
            ours.append(run_measured(rusage_run, [program, "--sign-in", "--message", MESSAGE],
                                     env))
            requests_ours = fetch(control + "/log")
            for figures, argv in ((peer, ["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                                                                           "peer_requests.py")]),
                                  (bare, [peer_c])):
                fetch(control + "/reset", "POST")
                figures.append(run_measured(rusage_run, argv + peer_args))
                if fetch(control + "/log") != requests_ours:
                    sys.exit("%s's requests differ from the tool's:\n%s\n----\n%s" % (
                        argv[-1], requests_ours.decode("utf-8", "replace"),
                        fetch(control + "/log").decode("utf-8", "replace")))
        shutil.rmtree(folder)
    finally:
        sim.terminate()
        sim.wait()
    def median(figures, index):
        return statistics.median(f[index] for f in figures)

    print("unattended sign-in, 3 draws, every alert channel configured, median of %d rounds" % rounds)
    for name, figures in (("python-requests", peer), ("C libcurl", bare)):
        cpu, rss = (median(ours, 0), median(figures, 0)), (median(ours, 1), median(figures, 1))
        print("  CPU time  quilbex %.3f s   %s %.3f s   ratio %.2fx" % (cpu[0], name, cpu[1], cpu[0] / cpu[1]))
        print("  peak RSS  quilbex %d KiB   %s %d KiB   ratio %.2fx" % (rss[0], name, rss[1], rss[0] / rss[1]))

if __name__ == "__main__":
    main()
