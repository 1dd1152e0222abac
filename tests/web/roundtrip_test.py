#!/usr/bin/python3
"""The round trip in the web edition, in headless Chromium: frames exported
with tessaron-export and edited here are imported in the page, and what the
page makes of them is checked against tessaron-import's archive and words."""

import argparse
import base64
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402  (the page's server, browser and helpers)

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

ARGS = None
IMPORT_PREFIX = 'tessaron-import: '


def edit_bmp_pixel(path, index):
    """Sets the first pixel of an 8-bit BMP's top row to palette `index`."""
    with open(path, 'r+b') as file:
        data = bytearray(file.read())
        pixels = int.from_bytes(data[10:14], 'little')
        width = int.from_bytes(data[18:22], 'little')
        height = int.from_bytes(data[22:26], 'little')
        stride = (width + 3) & ~3
        data[pixels + (height - 1) * stride] = index
        file.seek(0)
        file.write(data)


def png_chunks(data):
    """(type, data) of each chunk of a PNG file's bytes."""
    at, chunks = 8, []
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], 'big')
        chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


def read_indexed_png(path):
    """(width, height, palette as (r, g, b) tuples, rows of indices) of an
    8-bit indexed PNG as the exports write it."""
    with open(path, 'rb') as file:
        chunks = png_chunks(file.read())
    header = dict(chunks)[b'IHDR']
    width, height = int.from_bytes(header[0:4], 'big'), int.from_bytes(header[4:8], 'big')
    assert header[8:10] == bytes([8, 3]) and header[12] == 0
    plte = dict(chunks)[b'PLTE']
    palette = [tuple(plte[k:k + 3]) for k in range(0, len(plte), 3)]
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    rows, previous = [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        row = bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up_left = previous[x - 1] if x else 0
            row[x] = (row[x] + [0, left, previous[x], (left + previous[x]) // 2,
                                paeth(left, previous[x], up_left)][line[0]]) & 0xFF
        rows.append(row)
        previous = row
    return width, height, palette, rows


def paeth(left, up, up_left):
    p = left + up - up_left
    best = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - up_left), 2, up_left))
    return best[2]


def write_png(path, width, height, colour, rows, chunks=(), filter_type=0, level=9, idat_size=1 << 20):
    """An 8-bit PNG of `rows` (bytes of samples) in colour type `colour`,
    every row behind `filter_type` (0 or 2, up), its image data in chunks of
    `idat_size` bytes."""
    def chunk(kind, body):
        return (len(body).to_bytes(4, 'big') + kind + body +
                zlib.crc32(kind + body).to_bytes(4, 'big'))

    raw, previous = bytearray(), bytes(len(rows[0]))
    for row in rows:
        raw.append(filter_type)
        raw += bytes((row[x] - (previous[x] if filter_type == 2 else 0)) & 0xFF for x in range(len(row)))
        previous = row
    data = zlib.compress(bytes(raw), level)
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', width.to_bytes(4, 'big') + height.to_bytes(4, 'big') +
                                             bytes([8, colour, 0, 0, 0]))
    for kind, body in chunks:
        out += chunk(kind, body)
    for at in range(0, len(data), idat_size):
        out += chunk(b'IDAT', data[at:at + idat_size])
    out += chunk(b'IEND', b'')
    with open(path, 'wb') as file:
        file.write(out)


def edit_png_frames(folder):
    """Edits PNG frames as paint programs save them: the first one indexed,
    one pixel changed, its data in many small chunks; the second as RGB
    (rows filtered with "up"); the third as RGBA with one pixel see-through;
    the fourth as grey and alpha."""
    names = sorted(name for name in os.listdir(folder) if name.endswith('.png'))
    width, height, palette, rows = read_indexed_png(os.path.join(folder, names[0]))
    rows[0][0] = 0x2A
    write_png(os.path.join(folder, names[0]), width, height, 3, rows,
              [(b'PLTE', bytes(c for colour in palette for c in colour)), (b'tEXt', b'Comment\0edited')],
              level=1, idat_size=64)
    width, height, palette, rows = read_indexed_png(os.path.join(folder, names[1]))
    rows[height - 1][width - 1] = 0x07
    write_png(os.path.join(folder, names[1]), width, height, 2,
              [bytes(c for index in row for c in palette[index]) for row in rows], filter_type=2)
    width, height, palette, rows = read_indexed_png(os.path.join(folder, names[2]))
    rgba = [bytearray(c for index in row for c in palette[index] + (255,)) for row in rows]
    middle = height // 2
    drawn = next(x for x in range(width) if rows[middle][x] != 0x44)  # not background already
    rgba[middle][4 * drawn + 3] = 0
    write_png(os.path.join(folder, names[2]), width, height, 6, rgba, level=0)
    width, height, palette, rows = read_indexed_png(os.path.join(folder, names[3]))
    grey = [bytes(c for index in row for c in (sum(palette[index]) // 3, 255)) for row in rows]
    write_png(os.path.join(folder, names[3]), width, height, 4, grey)


def run_importer(work, folder):
    """tessaron-import run beside a copy of the demo archive and `folder`,
    writing over that copy as the page names its result: (exit status,
    lines without the program's name, the new archive's bytes or None)."""
    shutil.copy(ARGS.demo, os.path.join(work, 'demo.flx'))
    with open(os.path.join(work, 'demo.flx'), 'rb') as file:
        before = file.read()
    run = subprocess.run([ARGS.importer, 'demo.flx', folder, 'demo.flx'], cwd=work, capture_output=True, text=True)
    lines = [line[len(IMPORT_PREFIX):] for line in run.stderr.splitlines() if line.startswith(IMPORT_PREFIX)]
    with open(os.path.join(work, 'demo.flx'), 'rb') as file:
        after = file.read()
    return run.returncode, lines, (after if after != before or run.returncode == 0 else None)


def offered(driver, link_id):
    """(name, bytes) of the file the download link `link_id` offers."""
    data = driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        fetch(document.getElementById(arguments[0]).href).then((r) => r.arrayBuffer()).then((buffer) => {
          const bytes = new Uint8Array(buffer);
          let s = '';
          for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
          done(btoa(s));
        });
    ''', link_id)
    return driver.find_element(By.ID, link_id).get_attribute('download'), base64.b64decode(data)


class RoundTripTest(page_test.PageTest):
    def imported_count(self):
        return int(self.driver.execute_script('return document.body.dataset.imported || 0'))

    def import_in_page(self, chooser, path):
        """Chooses `path` (a folder or a ZIP) for import, waits until the
        import ends, and gives (message, notices, bytes offered or None)."""
        before = self.imported_count()
        self.driver.find_element(By.ID, chooser).send_keys(path)
        self.wait_for(lambda d: self.imported_count() > before)
        notices = [item.get_attribute('textContent') for item in
                   self.driver.find_elements(By.CSS_SELECTOR, '#import-notices li')]
        link = self.driver.find_element(By.ID, 'import-download')
        if link.get_attribute('hidden') is not None:
            return self.text('message'), notices, None
        name, data = offered(self.driver, 'import-download')
        self.assertEqual(name, 'demo.flx')
        return self.text('message'), notices, data

    def edited_folder(self, work):
        """Block 0x1 of the demo exported as BMP into work/frames, two frames
        edited, and a file beside them that names no frame."""
        frames = os.path.join(work, 'frames')
        subprocess.run([ARGS.exporter, '--block', '1', ARGS.demo, frames], check=True, capture_output=True)
        names = sorted(os.listdir(frames))
        self.assertGreaterEqual(len(names), 2)
        edit_bmp_pixel(os.path.join(frames, names[0]), 0x2A)
        edit_bmp_pixel(os.path.join(frames, names[1]), 0x07)
        with open(os.path.join(frames, 'notes.txt'), 'w') as file:
            file.write('what I changed\n')
        return frames

    def test_edited_folder_gives_the_importers_archive(self):
        with tempfile.TemporaryDirectory() as work:
            frames = self.edited_folder(work)
            status, lines, expected = run_importer(work, 'frames')
            self.assertEqual(status, 0, lines)
            *notices, summary = lines
            self.open_archive(ARGS.demo)
            message, shown_notices, got = self.import_in_page('import-folder', frames)
            self.assertEqual(message, summary)
            self.assertFalse(self.message_is_failure())
            self.assertEqual(shown_notices, notices)
            self.assertIsNotNone(got)
            with open(ARGS.demo, 'rb') as file:
                self.assertNotEqual(got, file.read(), 'the edits are in')
            self.assertEqual(got, expected, 'the page writes the bytes tessaron-import writes')
            # The new archive is open in the page, as the viewer opens it.
            self.assertEqual(self.rows('tree')[0], 'demo.flx')

    def test_zip_of_an_edited_folder_gives_the_same_archive(self):
        with tempfile.TemporaryDirectory() as work:
            frames = self.edited_folder(work)
            status, lines, expected = run_importer(work, 'frames')
            self.assertEqual(status, 0, lines)
            # A ZIP that holds the folder, as a file manager packs one.
            packed = os.path.join(work, 'frames.zip')
            with zipfile.ZipFile(packed, 'w', zipfile.ZIP_DEFLATED) as archive:
                for name in sorted(os.listdir(frames)):
                    archive.write(os.path.join(frames, name), f'frames/{name}')
            self.open_archive(ARGS.demo)
            message, _, got = self.import_in_page('import-zip', packed)
            self.assertEqual(message, lines[-1])
            self.assertEqual(got, expected)

    def test_png_frames_and_a_sheet_give_the_importers_archive(self):
        """PNG frames of one block (edited and saved in four ways) and the
        sprite sheet of another (a pixel changed) in one folder."""
        with tempfile.TemporaryDirectory() as work:
            frames = os.path.join(work, 'frames')
            subprocess.run([ARGS.exporter, '--block', '1', '--format', 'png', ARGS.demo, frames],
                           check=True, capture_output=True)
            edit_png_frames(frames)
            subprocess.run([ARGS.exporter, '--block', '3', '--sheet', '--transparent', ARGS.demo, frames],
                           check=True, capture_output=True)
            sheet = os.path.join(frames, '003.png')
            width, height, palette, rows = read_indexed_png(sheet)
            rows[0][0] = 0x30
            with open(sheet, 'rb') as file:
                kept = [(kind, body) for kind, body in png_chunks(file.read()) if kind in (b'PLTE', b'tRNS')]
            write_png(sheet, width, height, 3, rows, kept)
            status, lines, expected = run_importer(work, 'frames')
            self.assertEqual(status, 0, lines)
            self.open_archive(ARGS.demo)
            message, shown_notices, got = self.import_in_page('import-folder', frames)
            self.assertEqual(message, lines[-1])
            self.assertIn('5 frames replaced', message)
            self.assertEqual(shown_notices, lines[:-1])
            self.assertEqual(got, expected, 'the page writes the bytes tessaron-import writes')

    def test_png_the_page_cannot_read_is_refused_with_the_way_round(self):
        with tempfile.TemporaryDirectory() as work:
            frames = os.path.join(work, 'frames')
            subprocess.run([ARGS.exporter, '--block', '1', '--format', 'png', ARGS.demo, frames],
                           check=True, capture_output=True)
            name = sorted(os.listdir(frames))[0]
            width, height, palette, rows = read_indexed_png(os.path.join(frames, name))
            deep = [bytes(c for index in row for c in palette[index] for c in (c, 0)) for row in rows]
            write_png(os.path.join(frames, name), width, height, 2, deep)
            with open(os.path.join(frames, name), 'r+b') as file:  # the header's depth: 16
                data = bytearray(file.read())
                data[24] = 16
                data[29:33] = zlib.crc32(bytes(data[12:29])).to_bytes(4, 'big')
                file.seek(0)
                file.write(data)
            self.open_archive(ARGS.demo)
            message, _, got = self.import_in_page('import-folder', frames)
            self.assertIn(name, message)
            self.assertIn('16-bit PNG files cannot be read in this page; save the frame as an 8-bit PNG, '
                          'or import it with tessaron-import', message)
            self.assertTrue(self.message_is_failure())
            self.assertIsNone(got)

    def test_bad_folders_give_the_importers_message_and_no_file(self):
        def cut_short(frames):
            name = sorted(os.listdir(frames))[0]
            with open(os.path.join(frames, name), 'r+b') as file:
                file.truncate(100)

        def unchanged(frames):
            pass

        def wrong_depth(frames):
            name = sorted(os.listdir(frames))[0]
            with open(os.path.join(frames, name), 'r+b') as file:
                file.seek(28)
                file.write((24).to_bytes(2, 'little'))

        for case in (cut_short, unchanged, wrong_depth):
            with self.subTest(case.__name__), tempfile.TemporaryDirectory() as work:
                frames = os.path.join(work, 'frames')
                subprocess.run([ARGS.exporter, '--block', '1', ARGS.demo, frames], check=True, capture_output=True)
                case(frames)
                status, lines, _ = run_importer(work, 'frames')
                self.assertEqual(status, 1)
                self.open_archive(ARGS.demo)
                message, _, got = self.import_in_page('import-folder', frames)
                self.assertEqual(message, lines[-1])
                self.assertTrue(self.message_is_failure())
                self.assertIsNone(got)


class PaletteTest(page_test.PageTest):
    """A palette file loaded in the page: the frame shown, the exports and
    the palette written out, each against tessaron-export --palette."""

    def write_test_palette(self, folder):
        """A GIMP palette of the sprite colours turned around: every frame
        shows in other colours."""
        builtin = os.path.join(folder, 'builtin.act')
        subprocess.run([ARGS.exporter, '--write-palette', builtin], check=True, capture_output=True)
        with open(builtin, 'rb') as file:
            table = file.read()
        path = os.path.join(folder, 'inverted.gpl')
        with open(path, 'w') as file:
            file.write('GIMP Palette\nName: inverted\n#\n')
            for i in range(256):
                red, green, blue = (255 - v for v in table[3 * i:3 * i + 3])
                file.write(f'{red} {green} {blue}\tcolour {i}\n')
        return path

    def test_loaded_palette_is_shown_exported_and_written(self):
        with tempfile.TemporaryDirectory() as work:
            palette = self.write_test_palette(work)
            theirs = os.path.join(work, 'theirs')
            subprocess.run([ARGS.exporter, '--palette', palette, '--block', '1', ARGS.demo, theirs],
                           check=True, capture_output=True)
            self.open_archive(ARGS.demo)
            self.choose_block('1')
            self.choose('frames', 0)
            builtin = self.picture()
            self.driver.find_element(By.ID, 'palette-file').send_keys(palette)
            self.wait_for(lambda d: self.text('palette-name') == 'Palette: inverted.gpl')
            shown = self.picture()
            self.assertNotEqual(shown, builtin)
            first = sorted(os.listdir(theirs))[0]
            self.assertEqual(shown, page_test.read_bmp(os.path.join(theirs, first)))

            name, packed = self.export('export-block', 'bmp')
            with zipfile.ZipFile(io.BytesIO(packed)) as archive:
                ours = {entry: archive.read(entry) for entry in archive.namelist()}
            expected = {}
            for entry in sorted(os.listdir(theirs)):
                with open(os.path.join(theirs, entry), 'rb') as file:
                    expected[entry] = file.read()
            self.assertEqual(ours, expected)

            for extension in ('.pal', '.gpl', '.act'):
                with self.subTest(extension):
                    Select(self.driver.find_element(By.ID, 'palette-format')).select_by_value(extension)
                    self.driver.find_element(By.ID, 'save-palette').click()
                    # The file is written by the worker: the link changes
                    # (name and address together) once it is there.
                    link = self.driver.find_element(By.ID, 'palette-download')
                    self.wait_for(lambda d: link.get_attribute('download') == 'inverted' + extension)
                    name, written = offered(self.driver, 'palette-download')
                    self.assertEqual(name, 'inverted' + extension)
                    reference = os.path.join(work, 'reference' + extension)
                    subprocess.run([ARGS.exporter, '--palette', palette, '--write-palette', reference], check=True,
                                   capture_output=True)
                    with open(reference, 'rb') as file:
                        self.assertEqual(written, file.read())

            # Back to the built-in colours.
            self.driver.find_element(By.ID, 'builtin-palette').click()
            self.assertEqual(self.text('palette-name'), 'Palette: built-in')
            self.assertEqual(self.picture(), builtin)

    def test_unusable_palette_files_give_the_exporters_message(self):
        cases = {'short.act': b'\x00' * 100, 'wrong.gpl': b'GIMP Palette\n1 2\n', 'empty.pal': b''}
        with tempfile.TemporaryDirectory() as work:
            self.open_archive(ARGS.demo)
            for name, content in cases.items():
                with self.subTest(name):
                    path = os.path.join(work, name)
                    with open(path, 'wb') as file:
                        file.write(content)
                    run = subprocess.run([ARGS.exporter, '--palette', name, '--write-palette', 'out.gpl'],
                                         cwd=work, capture_output=True, text=True)
                    self.assertEqual(run.returncode, 1)
                    expected = run.stderr.strip()[len('tessaron-export: '):]
                    self.driver.find_element(By.ID, 'palette-file').send_keys(path)
                    self.wait_for(lambda d: self.text('message') != '')
                    self.assertEqual(self.text('message'), expected)
                    self.assertTrue(self.message_is_failure())
                    self.assertEqual(self.text('palette-name'), 'Palette: built-in')
                    self.driver.execute_script("document.getElementById('message').textContent = ''")


class PlayerTest(page_test.PageTest):
    """Play and Stop of a block on the canvas, as the viewer plays it."""

    def shown_while_playing(self):
        """(row drawn, picture) read together, or None when not playing."""
        shown = self.driver.execute_script('''
            const c = document.getElementById('picture');
            if (c.dataset.row === undefined) return null;
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return [Number(c.dataset.row), c.width, c.height, btoa(s)];
        ''')
        if shown is None:
            return None
        row, width, height, data = shown
        rgb = base64.b64decode(data)
        pixels = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
        return row, (width, height, [pixels[y * width:(y + 1) * width] for y in range(height)])

    def test_playing_places_and_advances_frames_and_stop_selects_the_one_shown(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([ARGS.exporter, '--block', '1', ARGS.demo, out], check=True, capture_output=True)
            frames = [page_test.read_bmp(os.path.join(out, name)) for name in sorted(os.listdir(out))]
        self.assertGreater(len(frames), 2)
        canvas_width = max(f[0] for f in frames)
        canvas_height = max(f[1] for f in frames)
        background = self.background_colour()

        def placed(frame):
            """The frame on the block's canvas: centred across, on the bottom edge."""
            width, height, rows = frame
            left, top = (canvas_width - width) // 2, canvas_height - height
            canvas = [[background] * canvas_width for _ in range(canvas_height)]
            for y in range(height):
                canvas[top + y][left:left + width] = rows[y]
            return canvas_width, canvas_height, canvas

        self.open_archive(ARGS.demo)
        self.choose_block('1')
        self.choose('frames', 1)
        play = self.driver.find_element(By.ID, 'play')
        self.assertEqual(play.text, 'Play')
        play.click()
        # Playing starts once the worker has placed the block's frames.
        self.wait_for(lambda d: play.text == 'Stop')
        seen = {}

        def saw_three_rows(driver):
            shown = self.shown_while_playing()
            if shown:
                seen[shown[0]] = shown[1]
            return len(seen) >= 3

        self.wait_for(saw_three_rows)
        for row, picture in seen.items():
            self.assertEqual(picture, placed(frames[row]), f'row {row}')

        play.click()
        self.wait_for(lambda d: play.text == 'Play')
        selected = self.driver.execute_script(
            "return Number(document.querySelector('#frames .row[aria-selected=true]').dataset.row)")
        self.assertEqual(self.picture(), frames[selected], 'the frame where playing stopped is shown alone')
        # It stays still once stopped.
        self.assertIsNone(self.shown_while_playing())

        # Space in the frame list plays and stops too.
        frame_list = self.driver.find_element(By.ID, 'frames')
        frame_list.send_keys(' ')
        self.wait_for(lambda d: play.text == 'Stop')
        frame_list.send_keys(' ')
        self.wait_for(lambda d: play.text == 'Play')

    def background_colour(self):
        """The sprite palette's background colour (index 0x44)."""
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, 'p.act')
            subprocess.run([ARGS.exporter, '--write-palette', path], check=True, capture_output=True)
            with open(path, 'rb') as file:
                table = file.read()
        return tuple(table[3 * 0x44:3 * 0x44 + 3])


def load_tests(loader, tests, pattern):
    """Only this file's tests: the page's own run in web_page."""
    suite = unittest.TestSuite()
    for case in (RoundTripTest, PaletteTest, PlayerTest):
        for name in loader.getTestCaseNames(case):
            if name in case.__dict__:
                suite.addTest(case(name))
    return suite


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    names = ('site', 'demo', 'exporter', 'importer', 'fixtures')
    for name in names:
        parser.add_argument(f'--{name}', required=True)
    ARGS, rest = parser.parse_known_args()
    for name in names:
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    page_test.ARGS = ARGS
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == '__main__':
    main()
