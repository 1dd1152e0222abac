#!/usr/bin/python3
"""The web page's figures beside tessaron-export's (run by scripts/bench-web.sh):
opening the 10,000-block archive, and exporting the 12,000-frame archive to a
ZIP in the page (BMP and PNG) against tessaron-export --jobs 1 to a folder
(BMP, and --format png).  Medians of --rounds runs; a Markdown table on
stdout, and where the page's time went on stderr.  With --memory, also the
peak memory of the page's processes while it exports the 120,000-frame
archive (BMP)."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
from page_test import Server, start_chromium  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


class Page:
    def __init__(self, site, profile):
        self.server = Server(site)
        self.driver = start_chromium(profile)
        self.wait = WebDriverWait(self.driver, 600, poll_frequency=0.005)
        self.driver.get(self.server.url)
        self.wait.until(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')

    def close(self):
        self.driver.quit()
        self.server.stop()

    def open(self, path):
        """Seconds the page took to read and index the archive."""
        count = lambda: int(self.driver.execute_script('return document.body.dataset.opened || 0'))
        before = count()
        self.driver.find_element(By.ID, 'file').send_keys(path)
        self.wait.until(lambda d: count() > before)
        return float(self.driver.execute_script('return document.body.dataset.openMilliseconds')) / 1000

    def export_all(self, choice):
        """Seconds from Export all to the ZIP being offered."""
        Select(self.driver.find_element(By.ID, 'format')).select_by_value(choice)
        start = time.perf_counter()
        self.driver.find_element(By.ID, 'export-all').click()
        self.wait.until(lambda d: d.find_element(By.ID, 'download').is_displayed())
        elapsed = time.perf_counter() - start
        print(f'  page export ({choice}):', self.driver.execute_script('return document.body.dataset.exportMilliseconds'),
              f'{elapsed:.3f} s', file=sys.stderr)
        return elapsed


def renderer_memory(root):
    """Bytes resident in the browser's page processes (the tab and its
    workers) started under the process `root` (this benchmark's driver)."""
    parents, commands, resident = {}, {}, {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as file:
                commands[int(pid)] = file.read()
            with open(f'/proc/{pid}/status') as file:
                status = dict(line.split(':', 1) for line in file if ':' in line)
        except OSError:
            continue
        parents[int(pid)] = int(status['PPid'])
        resident[int(pid)] = int(status.get('VmRSS', '0 kB').split()[0]) * 1024

    def under_root(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, 0)
        return False

    return sum(resident[pid] for pid in resident
               if b'--type=renderer' in commands.get(pid, b'') and under_root(pid))


def peak_while(root, work):
    """(what `work` returns, the page processes' peak resident bytes meanwhile)."""
    peak = [0]
    running = [True]

    def sample():
        while running[0]:
            peak[0] = max(peak[0], renderer_memory(root))
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        result = work()
    finally:
        running[0] = False
        sampler.join()
    return result, peak[0]


def main():
    parser = argparse.ArgumentParser()
    for name in ('site', 'exporter', 'archives'):
        parser.add_argument(f'--{name}', required=True)
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--memory', action='store_true')
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        subprocess.run([args.archives, work, *(['--large'] if args.memory else [])], check=True)
        blocks = os.path.join(work, 'blocks-10000.flx')
        frames = os.path.join(work, 'export-12000.flx')
        native_open, page_open = [], []
        native_options = {'bmp': [], 'png': ['--format', 'png']}
        native_export = {choice: [] for choice in native_options}
        page_export = {choice: [] for choice in native_options}
        page = Page(os.path.abspath(args.site), os.path.join(work, 'profile'))
        loads = []
        try:
            for _ in range(args.rounds):
                loads.append(os.getloadavg()[0])
                native_open.append(timed([args.exporter, '--list', '--block', '0', blocks]))
                page_open.append(page.open(blocks))
                page.open(frames)
                for choice, options in native_options.items():
                    out = os.path.join(work, 'out')
                    native_export[choice].append(timed([args.exporter, '--jobs', '1', *options, frames, out]))
                    shutil.rmtree(out)
                    page_export[choice].append(page.export_all(choice))
            if args.memory:
                large = os.path.join(work, 'export-120000.flx')
                page.open(large)
                seconds, peak = peak_while(page.driver.service.process.pid, lambda: page.export_all('bmp'))
                print(f'Export of the 120,000-frame archive ({os.path.getsize(large) / 2**20:.0f} MiB), BMP: '
                      f'{seconds:.1f} s, peak memory of the page\'s processes {peak / 2**20:.0f} MiB.\n')
        finally:
            page.close()

    rows = [('Open the 10,000-block archive', native_open, page_open),
            ('Export the 12,000-frame archive (BMP)', native_export['bmp'], page_export['bmp']),
            ('Export the 12,000-frame archive (PNG)', native_export['png'], page_export['png'])]
    # Other work on the machine slows both sides, not always alike: the load
    # goes with the figures.
    print(f'Medians of {args.rounds} rounds, load average {min(loads):.1f}-{max(loads):.1f} at their starts.\n')
    print('| | tessaron-export | the page | page / exporter |')
    print('|---|---|---|---|')
    for name, native, web in rows:
        n, w = statistics.median(native), statistics.median(web)
        print(f'| {name} | {n * 1000:.0f} ms | {w * 1000:.0f} ms | {w / n:.2f} |')


if __name__ == '__main__':
    main()
