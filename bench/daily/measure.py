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
        shutil.copy(os.path.join(bin_dir, "quilbex"), folder)
        with open(os.path.join(folder, "Config.ini"), "w") as config:
            config.write("[HOSTS]\r\nforum=%s\r\napi=%s\r\nquote=%s\r\naccount=%s\r\n[TLS]\r\nca_file=%s\r\n" % (
                hosts["forum"], hosts["api"], hosts["quote"], hosts["account"], hosts["ca"]))
            # Alerts configured as a member would, never sent: the run signs in.
            config.write("[NOTIFY]\r\nwebhook=https://push.example.com/send?title={title}&text={text}\r\n"
                         "smtp=smtps://mail.example.com:465\r\nsmtp_user=member@example.com\r\n"
                         "smtp_password=secret\r\nmail_from=member@example.com\r\nmail_to=member@example.com\r\n")
        with open(os.path.join(folder, "Cookie.ini"), "w") as cookie:
            cookie.write("[COOKIE]\r\ncookie=%s\r\n" % COOKIE)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="", QUILBEX_CONFIG=os.path.join(folder, "Config.ini"))
        control = "http://%s" % hosts["control"]
        ours, peer, bare = [], [], []
        peer_args = [hosts["forum"], hosts["api"], hosts["ca"], COOKIE, MESSAGE]
        for _ in range(rounds):
            fetch(control + "/reset", "POST")
            ours.append(run_measured(rusage_run, [os.path.join(folder, "quilbex"), "--sign-in", "--message", MESSAGE],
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

    print("unattended sign-in, 3 draws, median of %d rounds" % rounds)
    for name, figures in (("python-requests", peer), ("C libcurl", bare)):
        cpu, rss = (median(ours, 0), median(figures, 0)), (median(ours, 1), median(figures, 1))
        print("  CPU time  quilbex %.3f s   %s %.3f s   ratio %.2fx" % (cpu[0], name, cpu[1], cpu[0] / cpu[1]))
        print("  peak RSS  quilbex %d KiB   %s %d KiB   ratio %.2fx" % (rss[0], name, rss[1], rss[0] / rss[1]))

if __name__ == "__main__":
    main()
