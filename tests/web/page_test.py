#!/usr/bin/python3
"""The web edition in headless Chromium: the page served from the build's
web folder opens archives as a user would (file picker or drop), and what it
shows is checked against tessaron-export's files and messages."""

import argparse
import base64
import functools
import hashlib
import http.server
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
# Every wait ends by then: a page that hangs fails the test instead of
# holding it up.
BOUND_SECONDS = 15


def read_bmp(path):
    """(width, height, rows of RGB triples, top row first) of an 8-bit BMP."""
    with open(path, 'rb') as file:
        data = file.read()
    width, height = struct.unpack_from('<ii', data, 18)
    table = [tuple(data[54 + 4 * i + k] for k in (2, 1, 0)) for i in range(256)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(height):
        start = 1078 + (height - 1 - y) * stride
        rows.append([table[i] for i in data[start:start + width]])
    return width, height, rows


def png_chunks(data):
    """{type: data} of a PNG file's chunks, the data of repeated ones joined."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        chunks[kind] = chunks.get(kind, b'') + data[at + 8:at + 8 + length]
        at += 12 + length
    return chunks


def read_png(data):
    """(width, height, palette, transparency, rows of indices) of an 8-bit
    palette PNG, whatever its compression and row filters."""
    chunks = png_chunks(data)
    width, height, depth, colour = struct.unpack_from('>IIBB', chunks[b'IHDR'])
    assert (depth, colour) == (8, 3)
    rows = unfiltered_rows(zlib.decompress(chunks[b'IDAT']), width, height, 1)
    return width, height, chunks[b'PLTE'], chunks.get(b'tRNS', b''), rows


def read_screenshot(data):
    """(width, height, rows of pixels as byte strings of RGB or RGBA) of the
    browser's 8-bit truecolour screenshot PNG."""
    chunks = png_chunks(data)
    width, height, depth, colour = struct.unpack_from('>IIBB', chunks[b'IHDR'])
    assert depth == 8 and colour in (2, 6)
    channels = 3 if colour == 2 else 4
    return width, height, channels, unfiltered_rows(zlib.decompress(chunks[b'IDAT']), width, height, channels)


def unfiltered_rows(raw, width, height, step):
    """The rows of a PNG's inflated data with their filters undone, `step`
    bytes a pixel."""
    stride = width * step
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride if kind else 0):
            left = line[x - step] if x >= step else 0
            up, corner = previous[x], previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[x] = (line[x] + near) & 0xFF
        rows.append(bytes(line))
        previous = bytes(line)
    return rows


def same_file(name, ours, theirs, our_files=None, their_files=None):
    """BMP, raw and JSON files byte for byte; PNG files by what they show.
    A sheet's description names its own PNG (size and SHA-256), whose
    bytes each compressor makes its own way: those two fields must name
    the PNG beside each, and the rest must be equal."""
    if name.endswith('.png'):
        return read_png(ours) == read_png(theirs)
    if name.endswith('.json') and our_files is not None:
        described = []
        for text, files in ((ours, our_files), (theirs, their_files)):
            sheet = json.loads(text)
            picture = files[sheet['image']]
            if sheet.pop('imageSize') != len(picture) or sheet.pop('imageSha256') != hashlib.sha256(picture).hexdigest():
                return False
            described.append(sheet)
        return described[0] == described[1]
    return ours == theirs


def exporter_files(*options):
    """{name: bytes} of what tessaron-export writes for the demo archive."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([ARGS.exporter, *options, ARGS.demo, out], check=True, capture_output=True)
        files = {}
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), 'rb') as file:
                files[name] = file.read()
        return files


def exporter_record(archive):
    """The raw record tessaron-export writes for frame 0 of entry 1."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([ARGS.exporter, '--raw', '--show-tiny', '--block', '1', '--frame', '0', archive, out],
                       check=True, capture_output=True)
        with open(os.path.join(out, '001_000.res'), 'rb') as file:
            return file.read()


def exporter_problems(archive, *options):
    """tessaron-export's stderr lines for `archive`, without its name,
    run in the archive's folder so that messages name the bare file."""
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([ARGS.exporter, *options, os.path.basename(archive), out],
                             cwd=os.path.dirname(archive), capture_output=True, text=True)
    prefix = 'tessaron-export: '
    return [line[len(prefix):] for line in run.stderr.splitlines() if line.startswith(prefix)]


class Server:
    """The site folder on a local port, as any static server would serve it
    (or with other types for some names: `types` maps a suffix to one)."""

    def __init__(self, folder, types=None):
        handler = functools.partial(QuietHandler, directory=folder)
        if types:
            handler = functools.partial(type('TypedHandler', (QuietHandler,), {
                'extensions_map': {**QuietHandler.extensions_map, **types}}), directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/'
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_chromium(profile, size='1200,800'):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for arg in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                f'--window-size={size}', f'--user-data-dir={profile}'):
        options.add_argument(arg)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.fixtures = os.path.join(cls.scratch.name, 'fixtures')
        subprocess.run([ARGS.fixtures, cls.fixtures], check=True)
        cls.server = Server(ARGS.site)
        cls.driver = start_chromium(os.path.join(cls.scratch.name, 'profile'))
        cls.driver.set_script_timeout(BOUND_SECONDS)
        cls.driver.set_page_load_timeout(BOUND_SECONDS)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.scratch.cleanup()

    def setUp(self):
        self.driver.get(self.server.url)
        self.wait_for(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')
        self.driver.get_log('browser')  # start each test with an empty console

    def tearDown(self):
        # Failures are shown on the page, never thrown into the console.
        severe = [e['message'] for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']
        self.assertEqual(severe, [])

    # --- driving the page as a user does ---

    def wait_for(self, condition):
        return WebDriverWait(self.driver, BOUND_SECONDS).until(condition)

    def settle(self, seconds=BOUND_SECONDS):
        """Waits until the archive's worker has answered every request."""
        WebDriverWait(self.driver, seconds).until(
            lambda d: d.execute_script('return document.body.dataset.pending || "0"') == '0')

    def text(self, element_id):
        self.settle()
        return self.driver.find_element(By.ID, element_id).text

    def opened_count(self):
        return int(self.driver.execute_script('return document.body.dataset.opened || 0'))

    def open_archive(self, path):
        """Chooses `path` in the file picker and waits until it is open or refused."""
        before = self.opened_count()
        self.driver.find_element(By.ID, 'file').send_keys(path)
        self.wait_for(lambda d: self.opened_count() > before)

    def drop_archive(self, path):
        before = self.opened_count()
        with open(path, 'rb') as file:
            data = base64.b64encode(file.read()).decode()
        self.driver.execute_script('''
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[1]));
            for (const type of ['dragenter', 'dragover', 'drop'])
              document.body.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
        ''', data, os.path.basename(path))
        self.wait_for(lambda d: self.opened_count() > before)

    def rows(self, list_id):
        """The texts of the rows the list draws, in row order."""
        self.settle()
        return self.driver.execute_script('''
            return [...document.querySelectorAll(`#${arguments[0]} .row`)]
              .filter((r) => r.style.display !== 'none')
              .sort((a, b) => a.dataset.row - b.dataset.row).map((r) => r.textContent);
        ''', list_id)

    def row_count(self, list_id):
        self.settle()
        return self.driver.execute_script(
            'return document.querySelector(`#${arguments[0]} .spacer`).offsetHeight / 20', list_id)

    def choose(self, list_id, row):
        """Selects a row: with the mouse when it is drawn, else by keys."""
        found = self.driver.find_elements(By.CSS_SELECTOR, f'#{list_id} .row[data-row="{row}"]')
        if found and found[0].is_displayed():
            found[0].click()
        else:
            element = self.driver.find_element(By.ID, list_id)
            element.send_keys(Keys.HOME)
            for _ in range(row):
                element.send_keys(Keys.ARROW_DOWN)

    def choose_block(self, label):
        tree = self.rows('tree')
        self.choose('tree', tree.index(label))

    def picture(self):
        """(width, height, rows of RGB triples) the canvas holds, or None when hidden."""
        self.settle()
        shown = self.driver.execute_script('''
            const c = document.getElementById('picture');
            if (c.hidden) return null;
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2], d[i + 3]);
            return [c.width, c.height, btoa(s)];
        ''')
        if shown is None:
            return None
        width, height, data = shown
        pixels = base64.b64decode(data)
        self.assertTrue(all(pixels[i] == 255 for i in range(3, len(pixels), 4)), 'every pixel is opaque')
        rgb = [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 4)]
        return width, height, [rgb[y * width:(y + 1) * width] for y in range(height)]

    def export(self, button, choice, seconds=BOUND_SECONDS):
        """Runs an export from the page and returns (name, bytes) of the
        file it offers, or None when it offered none."""
        Select(self.driver.find_element(By.ID, 'format')).select_by_value(choice)
        self.driver.find_element(By.ID, button).click()
        return self.exported(seconds)

    def exported(self, seconds=BOUND_SECONDS):
        """Waits for the running export; (name, bytes) of what it offers, or None."""
        WebDriverWait(self.driver, seconds).until(
            lambda d: not d.find_element(By.ID, 'export-running').is_displayed())
        link = self.driver.find_element(By.ID, 'download')
        if not link.is_displayed():
            return None
        data = self.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            fetch(document.getElementById('download').href).then((r) => r.arrayBuffer()).then((buffer) => {
              const bytes = new Uint8Array(buffer);
              let s = '';
              for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              done(btoa(s));
            });
        ''')
        return link.get_attribute('download'), base64.b64decode(data)

    def set_show_tiny(self, on):
        box = self.driver.find_element(By.ID, 'show-tiny')
        if box.is_selected() != on:
            box.click()

    def press(self, key):
        """A key pressed wherever the focus is, as a keyboard user does."""
        ActionChains(self.driver).send_keys(key).perform()

    def focused(self):
        return self.driver.execute_script('return document.activeElement.id')

    def tab_to(self, element_id):
        """Presses Tab until `element_id` has the focus (at most 20 times)."""
        for _ in range(20):
            if self.focused() == element_id:
                return
            self.press(Keys.TAB)
        self.fail(f'Tab never reaches #{element_id}')

    def message_is_failure(self):
        """Whether the status message is shown in red."""
        return self.driver.find_element(By.ID, 'message').value_of_css_property('color') == 'rgba(164, 22, 26, 1)'

    def axe_violations(self):
        """What axe-core finds wrong with the page as it stands: one line a
        rule, with the elements it found."""
        return self.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const run = () => axe.run(document).then((r) => done(r.violations.map(
              (v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)));
            if (window.axe) { run(); return; }
            const script = document.createElement('script');
            script.src = 'axe.min.js';
            script.onload = run;
            script.onerror = () => done(['axe.min.js did not load']);
            document.head.append(script);
        ''')

    def control_rects(self):
        """{id: [left, top, right, bottom]} in the viewport of every control
        and pane, after scrolling it into view."""
        return self.driver.execute_script('''
            const ids = ['open', 'show-tiny', 'zoom', 'format', 'delay', 'export-frame', 'export-block', 'export-all',
                         'tree', 'frames', 'picture', 'message'];
            const rects = {};
            for (const id of ids) {
              const el = id === 'open' ? document.querySelector('label.button') : document.getElementById(id);
              el.scrollIntoView({block: 'nearest', inline: 'nearest'});
              const r = el.getBoundingClientRect();
              rects[id] = [r.left, r.top, r.right, r.bottom];
            }
            return rects;
        ''')

    # --- the tests ---

    def test_works_offline_once_visited(self):
        # An origin of its own, whose server is stopped after the first visit.
        server = Server(ARGS.site)
        try:
            self.driver.get(server.url)
            self.wait_for(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')
            self.driver.set_script_timeout(60)
            kept = self.driver.execute_async_script('''
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.ready.then(() => caches.open('tessaron-explorer'))
                  .then((cache) => cache.keys()).then((keys) => done(keys.length));
            ''')
            self.assertGreater(kept, 10)
        finally:
            self.driver.set_script_timeout(BOUND_SECONDS)
            server.stop()
        self.driver.get(server.url)
        self.wait_for(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')
        self.open_archive(ARGS.demo)
        self.choose_block('E')
        self.choose('frames', 0)
        self.assertIsNotNone(self.picture())
        name, _ = self.export('export-block', 'png')
        self.assertEqual(name, 'demo_00e.zip')
        self.driver.get_log('browser')  # the failed requests to the stopped server

    def test_module_that_cannot_load_is_explained(self):
        wrong = Server(ARGS.site, {'.mjs': 'application/octet-stream'})
        try:
            self.driver.get(wrong.url)
            self.wait_for(lambda d: d.find_element(By.ID, 'message').text != '')
            self.assertEqual(self.text('message'), 'This page cannot start: its program files did not load. '
                             'The server must send .js and .mjs files as text/javascript and .wasm files as '
                             'application/wasm.')
            self.assertTrue(self.message_is_failure())
        finally:
            wrong.stop()
        self.driver.get('file://' + os.path.join(ARGS.site, 'index.html'))
        self.wait_for(lambda d: d.find_element(By.ID, 'message').text != '')
        self.assertTrue(self.text('message').startswith('This page cannot run opened as a file: '))
        self.driver.get_log('browser')  # the refused modules

    def test_installable_with_flx_files(self):
        with open(os.path.join(ARGS.site, 'manifest.webmanifest')) as file:
            manifest = json.load(file)
        self.assertEqual(manifest['display'], 'standalone')
        self.assertEqual(manifest['file_handlers'][0]['accept'], {'application/octet-stream': ['.flx']})
        for icon in manifest['icons']:
            with open(os.path.join(ARGS.site, icon['src']), 'rb') as file:
                width, height, _, _ = read_screenshot(file.read())
            self.assertEqual(f'{width}x{height}', icon['sizes'])
        # Launched with a file, the installed page opens it: the browser's
        # launch queue is stood in for, and handed a file as the system's
        # file manager would hand it.
        script = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
            Object.defineProperty(window, 'launchQueue', {value: {setConsumer(take) { window.launchTaker = take; }}});
        '''})
        try:
            self.setUp()
            before = self.opened_count()
            with open(ARGS.demo, 'rb') as demo:
                data = base64.b64encode(demo.read()).decode()
            self.driver.execute_async_script('''
                const [data, done] = arguments;
                const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
                navigator.storage.getDirectory()
                  .then((root) => root.getFileHandle('launched.flx', {create: true}))
                  .then(async (handle) => {
                    const writable = await handle.createWritable();
                    await writable.write(bytes);
                    await writable.close();
                    window.launchTaker({files: [handle]});
                    done();
                  });
            ''', data)
            self.wait_for(lambda d: self.opened_count() > before)
            self.assertEqual(self.rows('tree')[0], 'launched.flx')
        finally:
            self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', script)

    def test_keyboard_alone_opens_browses_and_exports(self):
        # Open is the first stop of the tab order; the file input itself
        # takes the focus, so Enter or Space brings up the browser's picker.
        self.press(Keys.TAB)
        self.assertEqual(self.focused(), 'file')
        label = self.driver.find_element(By.CSS_SELECTOR, 'label.button')
        self.assertEqual(label.value_of_css_property('outline-style'), 'solid')
        before = self.opened_count()
        self.driver.switch_to.active_element.send_keys(ARGS.demo)  # the picker's answer
        self.wait_for(lambda d: self.opened_count() > before)

        # A focused list with nothing selected still shows its focus.
        self.tab_to('tree')
        tree = self.driver.find_element(By.ID, 'tree')
        self.assertEqual(tree.value_of_css_property('outline-style'), 'solid')
        self.assertIsNone(tree.get_attribute('aria-activedescendant'))
        labels = self.rows('tree')
        for _ in range(labels.index('E') + 1):
            self.press(Keys.ARROW_DOWN)
        active = tree.get_attribute('aria-activedescendant')
        self.assertEqual(self.driver.find_element(By.ID, active).text, 'E')
        self.assertEqual(self.driver.find_element(By.ID, active).get_attribute('aria-selected'), 'true')

        # Enter opens the block: its first frame is chosen and shown.
        self.press(Keys.ENTER)
        self.assertEqual(self.focused(), 'frames')
        self.assertIsNotNone(self.picture())
        self.press(Keys.ARROW_DOWN)
        frames = self.driver.find_element(By.ID, 'frames')
        self.assertEqual(frames.get_attribute('aria-activedescendant'), 'frames-row-1')

        # Enter on a frame exports it in the chosen format.
        self.press(Keys.ENTER)
        name, data = self.exported()
        self.assertEqual(name, '00e_001.bmp')
        self.assertEqual(data, exporter_files('--block', 'E')[name])
        self.assertEqual(self.text('message'), '00e_001.bmp: 1 file written')
        self.assertFalse(self.message_is_failure())

        # The export buttons are reached and pressed from the keyboard too.
        self.tab_to('export-block')
        self.press(Keys.ENTER)
        name, _ = self.exported()
        self.assertEqual(name, 'demo_00e.zip')

    def test_layout_at_a_phones_width_and_a_wide_screen(self):
        self.open_archive(ARGS.demo)
        self.choose_block('1')
        self.choose('frames', 2)
        self.assertGreater(len({pixel for row in self.picture()[2] for pixel in row}), 1)
        try:
            for width, stacked in ((360, True), (1920, False)):
                with self.subTest(width=width):
                    self.driver.set_window_size(width, 740 if stacked else 1080)
                    viewport = self.driver.execute_script('return [window.innerWidth, window.innerHeight]')
                    self.assertEqual(viewport[0], width)
                    self.assertLessEqual(self.driver.execute_script(
                        'return document.documentElement.scrollWidth'), width, 'nothing sticks out at the side')
                    rects = self.control_rects()
                    # innerWidth and innerHeight are whole pixels; rects need not be.
                    for name, (left, top, right, bottom) in rects.items():
                        self.assertTrue(0 <= left < right <= width + 1 and 0 <= top < bottom <= viewport[1] + 1,
                                        f'{name} at {(left, top, right, bottom)} is off-screen')
                    panes = self.driver.execute_script('''
                        return [...document.querySelectorAll('main > .pane')].map((pane) => {
                          const r = pane.getBoundingClientRect();
                          return [r.left, r.top + window.scrollY];
                        });
                    ''')
                    lefts = {left for left, _ in panes}
                    tops = [top for _, top in panes]
                    if stacked:
                        self.assertEqual(len(lefts), 1)
                        self.assertEqual(tops, sorted(set(tops)))
                    else:
                        self.assertEqual(len(lefts), 3)
                        self.assertEqual(len(set(tops)), 1)
                    if stacked:
                        self.assert_drawn_in_screenshots(['open', 'export-all', 'picture'])
        finally:
            self.driver.set_window_size(1200, 800)
            self.driver.execute_script('window.scrollTo(0, 0)')

    def assert_drawn_in_screenshots(self, names):
        """Each control, scrolled into view, is inside the screenshot and
        something is drawn where it is (not the bare background)."""
        for name in names:
            rect = self.control_rects()[name]
            width, height, channels, rows = read_screenshot(self.driver.get_screenshot_as_png())
            scale = width / self.driver.execute_script('return window.innerWidth')
            left, top, right, bottom = (round(v * scale) for v in rect)
            self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height, name)
            colours = {rows[y][x * channels:x * channels + 3] for y in range(top, bottom) for x in range(left, right)}
            self.assertGreater(len(colours), 1, f'{name} shows nothing in the screenshot')

    def test_axe_core_finds_no_violation(self):
        self.assertEqual(self.axe_violations(), [], 'the empty page')
        self.open_archive(os.path.join(self.fixtures, 'damaged', 'short.flx'))
        self.assertTrue(self.message_is_failure())
        self.assertEqual(self.axe_violations(), [], 'a failure shown')
        self.open_archive(ARGS.demo)
        self.choose_block('E')
        self.choose('frames', 0)
        self.driver.find_element(By.ID, 'frames').click()
        self.assertEqual(self.axe_violations(), [], 'a frame shown')
        try:
            self.driver.set_window_size(360, 740)
            self.assertEqual(self.axe_violations(), [], 'at 360 px')
        finally:
            self.driver.set_window_size(1200, 800)

    def test_demo_archive_blocks_frames_and_pixels(self):
        self.open_archive(ARGS.demo)
        self.assertEqual(self.text('message'), '')
        listed = subprocess.run([ARGS.exporter, '--list', ARGS.demo], capture_output=True, text=True,
                                check=True).stdout.splitlines()
        index = json.loads(subprocess.run([ARGS.exporter, '--list', '--json', '--show-tiny', ARGS.demo],
                                          capture_output=True, text=True, check=True).stdout)
        entries = [f"{block['entry']:X}" for block in index['blocks']]
        self.assertEqual(self.text('objects'), f'{len(entries)} object(s)')
        self.assertEqual(self.row_count('tree'), 1 + len(entries))
        tree = self.rows('tree')
        self.assertEqual(tree[0], 'demo.flx')
        # Entry numbers in hexadecimal without leading zeros, in entry order.
        self.assertEqual(tree[1:], entries[:len(tree) - 1])
        self.assertGreater(len(tree), 10)

        with tempfile.TemporaryDirectory() as out:
            subprocess.run([ARGS.exporter, ARGS.demo, out], check=True)
            for label in ('1', 'E'):
                self.choose_block(label)
                # The listing names frames as their files do (01a_005); the
                # page's list as the viewer's does (01A-005).
                expected = [line.split('\t') for line in listed if line.startswith(f'{int(label, 16):03x}_')]
                self.assertEqual(self.text('sprites'), f'{len(expected)} sprite(s)')
                self.assertEqual(self.rows('frames'), [name.upper().replace('_', '-') + size for name, size in expected])
                self.assertIsNone(self.picture(), 'choosing a block shows no frame yet')
                for row, (name, _) in enumerate(expected):
                    self.choose('frames', row)
                    self.assertEqual(self.picture(), read_bmp(os.path.join(out, name + '.bmp')), name)

    def test_scales_enlarge_by_whole_pixels(self):
        self.open_archive(ARGS.demo)
        self.choose_block('1')
        self.choose('frames', 0)
        canvas = self.driver.find_element(By.ID, 'picture')
        width, height = canvas.size['width'], canvas.size['height']
        zoom = self.driver.find_element(By.ID, 'zoom')
        zoom.send_keys('x4 size')
        self.assertEqual((canvas.size['width'], canvas.size['height']), (4 * width, 4 * height))
        self.assertEqual(canvas.value_of_css_property('image-rendering'), 'pixelated')

    def test_dropped_archive_opens(self):
        self.drop_archive(ARGS.demo)
        self.assertEqual(self.rows('tree')[0], 'demo.flx')
        self.assertNotEqual(self.text('objects'), '')

    def test_tiny_sprites_and_a_block_of_65535_frames(self):
        path = os.path.join(self.fixtures, 'many-frames.flx')
        self.open_archive(path)
        self.choose_block('0')
        self.assertEqual(self.text('sprites'), '0 sprite(s)')
        self.set_show_tiny(True)
        self.assertEqual(self.text('sprites'), '65535 sprite(s)')
        # Only the rows in view exist in the page.
        self.assertLess(len(self.rows('frames')), 100)
        frames = self.driver.find_element(By.ID, 'frames')
        frames.click()
        frames.send_keys(Keys.END)
        self.wait_for(lambda d: self.rows('frames')[-1] == '000-FFFE35')
        self.assertIsNotNone(self.picture())
        self.set_show_tiny(False)
        self.assertEqual(self.text('sprites'), '0 sprite(s)')
        self.assertIsNone(self.picture())

    def test_unusable_archives_give_the_exporters_message(self):
        for name in ('short.flx', 'not-flx.flx', 'cut-table.flx', 'cut-block.flx'):
            with self.subTest(name):
                path = os.path.join(self.fixtures, 'damaged', name)
                expected = exporter_problems(path)
                self.assertEqual(len(expected), 1)
                self.open_archive(path)
                self.assertEqual(self.text('message'), expected[0])
                self.assertEqual(self.rows('tree'), [])
                self.assertEqual(self.text('objects'), '')

    def test_non_archive_is_refused_by_its_header_alone(self):
        # 3 GiB of zeros (a sparse file): more than the page could read
        # whole, so only a check of the first bytes gives the exporter's
        # reason.
        path = os.path.join(self.scratch.name, 'zeros.flx')
        with open(path, 'wb') as file:
            file.truncate(3 << 30)
        try:
            expected = exporter_problems(path)
            self.assertEqual(len(expected), 1)
            self.open_archive(path)
            self.assertEqual(self.text('message'), expected[0])
            self.assertEqual(self.rows('tree'), [])
        finally:
            os.remove(path)

    def test_archive_too_large_for_the_browser_is_worded_by_size(self):
        path = os.path.join(self.scratch.name, 'large.flx')
        with open(ARGS.demo, 'rb') as demo, open(path, 'wb') as file:
            file.write(demo.read(256))
            file.truncate(3 << 30)
        try:
            self.open_archive(path)
            self.assertEqual(self.text('message'), 'cannot open large.flx: it is 3.2 GB, and this page can read '
                             'archives of up to 2.1 GB')
        finally:
            os.remove(path)

    def test_the_last_of_two_quick_choices_is_shown(self):
        before = self.opened_count()
        picker = self.driver.find_element(By.ID, 'file')
        picker.send_keys(os.path.join(self.fixtures, 'seventy-thousand.flx'))
        picker.send_keys(ARGS.demo)
        self.wait_for(lambda d: self.opened_count() >= before + 2)
        self.assertEqual(self.rows('tree')[0], 'demo.flx')
        self.assertEqual(self.text('message'), '')

    def test_frames_longer_than_a_canvas_get_a_message_and_the_next_is_drawn(self):
        path = os.path.join(self.fixtures, 'wide-frames.flx')
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([ARGS.exporter, '--show-tiny', '--block', '0', '--frame', '1', path, out],
                           check=True, capture_output=True)
            small = read_bmp(os.path.join(out, '000_001.bmp'))
        self.open_archive(path)
        self.set_show_tiny(True)
        self.choose_block('0')
        for row, (width, height) in ((0, (70000, 1)), (2, (2, 70000))):
            with self.subTest(f'{width} by {height}'):
                self.choose('frames', row)
                name = f'000-00{row}'
                self.assertEqual(self.text('message'), f'frame {name} not shown: its size of {width} by {height} '
                                 'pixels is beyond what can be drawn here (at most 65535 pixels a side)')
                self.assertTrue(self.message_is_failure())
                self.assertIsNone(self.picture())
                self.choose('frames', row + 1)
                self.assertEqual(self.text('message'), '')
                self.assertEqual(self.picture(), small)

    def test_frames_that_cannot_be_shown_give_the_exporters_reason(self):
        path = os.path.join(self.fixtures, 'damaged', 'damaged-frames.flx')
        reasons = {}
        for line in exporter_problems(path, '--show-tiny'):
            if ' skipped: ' not in line:
                continue  # the summary
            head, reason = line.split(' skipped: ')
            reasons[head.split()[1]] = reason
        self.assertEqual(len(reasons), 3)
        self.open_archive(path)
        self.set_show_tiny(True)
        self.choose_block('2')
        names = self.rows('frames')
        for row in range(len(names)):
            self.choose('frames', row)
            name = names[row][:7]
            if name in reasons:
                self.assertEqual(self.text('message'), f'frame {name} not shown: {reasons[name]}')
                self.assertIsNone(self.picture())
            else:
                self.assertEqual(self.text('message'), '')
                self.assertIsNotNone(self.picture())

    def test_the_formats_offered_and_which_export_one_frame(self):
        self.open_archive(ARGS.demo)
        self.choose_block('1')
        self.choose('frames', 0)
        formats = Select(self.driver.find_element(By.ID, 'format'))
        offered = [(option.get_attribute('value'), option.text) for option in formats.options]
        self.assertEqual(offered, [('bmp', 'BMP'), ('png', 'PNG'), ('png-transparent', 'PNG, background transparent'),
                                   ('res', 'Raw record (.res)'), ('sheet', 'Sprite sheets with JSON'),
                                   ('gif', 'GIF animation, one per block'),
                                   ('gif-transparent', 'GIF animation, background transparent')])
        self.assertEqual(formats.first_selected_option.get_attribute('value'), 'bmp')
        for value, _ in offered:
            with self.subTest(value):
                formats.select_by_value(value)
                whole_blocks = value in ('sheet', 'gif', 'gif-transparent')
                self.assertEqual(self.driver.find_element(By.ID, 'export-frame').is_enabled(), not whole_blocks)

    def test_export_all_gives_the_exporters_files(self):
        self.open_archive(ARGS.demo)
        choices = [('bmp', []), ('res', ['--raw']), ('png', ['--format', 'png']),
                   ('png-transparent', ['--format', 'png', '--transparent']), ('sheet', ['--sheet']),
                   ('gif', ['--format', 'gif']), ('gif-transparent', ['--format', 'gif', '--transparent'])]
        for choice, options in choices:
            with self.subTest(choice):
                name, data = self.export('export-all', choice)
                self.assertEqual(name, 'demo.zip')
                with zipfile.ZipFile(io.BytesIO(data)) as archive:
                    ours = {entry: archive.read(entry) for entry in archive.namelist()}
                theirs = exporter_files(*options)
                self.assertEqual(sorted(ours), sorted(theirs))
                for entry in theirs:
                    self.assertTrue(same_file(entry, ours[entry], theirs[entry], ours, theirs), entry)

    def test_export_block_and_frame(self):
        self.open_archive(ARGS.demo)
        self.choose_block('E')
        name, data = self.export('export-block', 'res')
        self.assertEqual(name, 'demo_00e.zip')
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            ours = {entry: archive.read(entry) for entry in archive.namelist()}
        self.assertEqual(ours, exporter_files('--raw', '--block', 'E'))

        self.choose('frames', 2)
        theirs = exporter_files('--format', 'png', '--block', 'E')
        name, data = self.export('export-frame', 'png')
        self.assertEqual(name, '00e_002.png')
        self.assertTrue(same_file(name, data, theirs[name]))

    def test_gif_delay_and_transparency_are_the_exporters(self):
        self.open_archive(ARGS.demo)
        self.choose_block('1')
        self.choose('frames', 0)
        delay = self.driver.find_element(By.ID, 'delay')
        frame_button = self.driver.find_element(By.ID, 'export-frame')
        self.assertFalse(delay.is_enabled(), 'the delay is for GIFs only')
        self.assertTrue(frame_button.is_enabled())
        Select(self.driver.find_element(By.ID, 'format')).select_by_value('gif-transparent')
        self.assertTrue(delay.is_enabled())
        self.assertFalse(frame_button.is_enabled(), 'one frame makes no animation')

        # The delay is typed and the block exported from the keyboard.
        def type_delay(text):
            self.tab_to('delay')
            ActionChains(self.driver).key_down(Keys.CONTROL).send_keys('a').key_up(Keys.CONTROL).send_keys(
                text).perform()
        type_delay('250')
        self.tab_to('export-block')
        self.press(Keys.ENTER)
        name, data = self.exported()
        self.assertEqual(name, 'demo_001.zip')
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            ours = {entry: archive.read(entry) for entry in archive.namelist()}
        self.assertEqual(ours, exporter_files('--format', 'gif', '--delay', '250', '--transparent', '--block', '1'))
        self.assertEqual(self.text('message'), 'demo_001.zip: 1 file written')

        # A block without visible frames gets the exporter's line.
        self.driver.find_element(By.ID, 'export-all').click()
        name, _ = self.exported()
        problems = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, '#problems li')]
        self.assertEqual(problems, exporter_problems(ARGS.demo, '--format', 'gif')[:-1])
        self.assertEqual(problems, ['no animation for entry 0x25 (025.gif): it has no visible frames'])
        self.assertEqual(self.text('message'), 'demo.zip: 29 files written; see the list below')

        # A delay the exporter refuses is refused in its words; nothing is offered.
        for text in ('5', '655360', '12.5', ''):
            with self.subTest(delay=text):
                type_delay(text)
                self.tab_to('export-block')
                self.press(Keys.ENTER)
                self.assertIsNone(self.exported())
                self.assertEqual(self.text('message'), 'the delay is not a whole number from 10 to 655350')
                self.assertTrue(self.message_is_failure())

    def test_zip_of_more_than_65535_files_has_zip64_records(self):
        self.open_archive(os.path.join(self.fixtures, 'seventy-thousand.flx'))
        self.set_show_tiny(True)
        self.driver.set_script_timeout(120)
        try:
            name, data = self.export('export-all', 'res', seconds=120)
        finally:
            self.driver.set_script_timeout(BOUND_SECONDS)
        self.assertEqual(name, 'seventy-thousand.zip')
        self.assertEqual(self.text('message'), 'seventy-thousand.zip: 70000 files written')
        # The 16-bit count says "see the ZIP64 record", which holds the true one.
        end = data.rindex(b'PK\x05\x06')
        self.assertEqual(struct.unpack_from('<HH', data, end + 8), (0xFFFF, 0xFFFF))
        locator = data.rindex(b'PK\x06\x07')
        record = struct.unpack_from('<Q', data, locator + 8)[0]
        self.assertEqual(data[record:record + 4], b'PK\x06\x06')
        self.assertEqual(struct.unpack_from('<QQ', data, record + 24), (70000, 70000))
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            names = archive.namelist()
            self.assertEqual(len(names), 70000)
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.read('001_000.res'),
                             exporter_record(os.path.join(self.fixtures, 'seventy-thousand.flx')))
        self.assertEqual(sorted(names), sorted(f'{b:03x}_{f:03x}.res' for b in (0, 1) for f in range(35000)))
        with tempfile.NamedTemporaryFile(suffix='.zip') as saved:
            saved.write(data)
            saved.flush()
            tested = subprocess.run(['unzip', '-tqq', saved.name], capture_output=True, text=True)
            self.assertEqual(tested.returncode, 0, tested.stdout + tested.stderr)

    def test_export_shows_progress_and_can_be_cancelled(self):
        # The longest export of the fixtures (70,000 PNG files, some
        # seconds), so that it is still running when Cancel is pressed.
        self.open_archive(os.path.join(self.fixtures, 'seventy-thousand.flx'))
        self.set_show_tiny(True)
        Select(self.driver.find_element(By.ID, 'format')).select_by_value('png')
        self.driver.find_element(By.ID, 'export-all').click()
        self.wait_for(lambda d: int(d.find_element(By.ID, 'export-progress').get_attribute('value')) > 0)
        # The page answers while the worker exports.
        self.choose('tree', 1)
        self.assertEqual(self.text('sprites'), '35000 sprite(s)')
        self.assertTrue(self.driver.find_element(By.ID, 'export-cancel').is_displayed())
        self.driver.find_element(By.ID, 'export-cancel').click()
        self.assertEqual(self.text('message'), 'Export cancelled; nothing was saved.')
        self.assertFalse(self.driver.find_element(By.ID, 'download').is_displayed())
        self.assertTrue(self.driver.find_element(By.ID, 'export-all').is_enabled())

    def test_export_problems_are_the_exporters(self):
        path = os.path.join(self.fixtures, 'damaged', 'damaged-frames.flx')
        self.open_archive(path)
        self.set_show_tiny(True)
        name, data = self.export('export-all', 'bmp')
        self.assertEqual(name, 'damaged-frames.zip')
        problems = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, '#problems li')]
        expected = exporter_problems(path, '--show-tiny')
        self.assertEqual(problems, expected[:-1])
        self.assertEqual(self.text('message'), f'{name}: {expected[-1]}; see the list below')

    def test_hostile_archives_neither_hang_nor_crash_the_page(self):
        folder = os.path.join(self.fixtures, 'hostile')
        self.set_show_tiny(True)
        with open(os.path.join(folder, 'hostile.json')) as manifest:
            cases = json.load(manifest)
        for case in cases:
            with self.subTest(case['file']):
                self.open_archive(os.path.join(folder, case['file']))
                if not case['indexed']:
                    self.assertNotEqual(self.text('message'), '')
                    self.assertEqual(self.rows('tree'), [])
                    continue
                self.choose('tree', 1)
                self.assertEqual(self.text('sprites'), f"{case['frames']} sprite(s)")
                unreadable = decoded = 0
                frames = self.driver.find_element(By.ID, 'frames')
                for row in range(case['frames']):
                    if row == 0:
                        self.choose('frames', 0)
                    else:
                        frames.send_keys(Keys.ARROW_DOWN)
                    # The largest frames (64 Mi pixels) are decoded, copied
                    # out of the worker and coloured: slow on a busy machine.
                    self.settle(seconds=90)
                    shown = self.driver.execute_script('return !document.getElementById("picture").hidden')
                    # A frame without pixels decodes to nothing: no picture
                    # and no message, as in the viewer.  One longer than a
                    # canvas would decode, but is only reported.
                    message = self.text('message')
                    if shown or message == '' or 'beyond what can be drawn here' in message:
                        decoded += 1
                    else:
                        unreadable += 1
                self.assertEqual((unreadable, decoded), (case['unreadable'], case['decoded']))
        # The page still answers after the whole table.
        self.open_archive(ARGS.demo)
        self.assertEqual(self.text('message'), '')


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ('site', 'demo', 'exporter', 'fixtures'):
        parser.add_argument(f'--{name}', required=True)
    ARGS, rest = parser.parse_known_args()
    for name in ('site', 'demo', 'exporter', 'fixtures'):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == '__main__':
    main()
