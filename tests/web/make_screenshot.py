#!/usr/bin/python3
"""Writes a screenshot of the web page with an archive open:
make_screenshot.py SITE ARCHIVE BLOCK-LABEL FRAME-ROW SCALE OUT.png [WIDTHxHEIGHT]
(900x560 unless given)."""

import os
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from page_test import Server, start_chromium


def main(site, archive, block, row, scale, out, size='900x560'):
    server = Server(os.path.abspath(site))
    with tempfile.TemporaryDirectory() as profile:
        driver = start_chromium(profile)
        # The page's own area, whatever the window around it takes (and a
        # window may not start narrower than 500 pixels).
        width, height = map(int, size.split('x'))
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
        try:
            wait = WebDriverWait(driver, 15)
            driver.get(server.url)
            wait.until(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')
            driver.find_element(By.ID, 'file').send_keys(os.path.abspath(archive))
            wait.until(lambda d: d.execute_script('return document.body.dataset.opened') == '1')
            Select(driver.find_element(By.ID, 'zoom')).select_by_value(scale)
            settled = lambda d: d.execute_script('return document.body.dataset.pending') == '0'
            driver.find_element(By.XPATH, f'//div[@id="tree"]/div[text()="{block}"]').click()
            wait.until(settled)
            driver.find_element(By.CSS_SELECTOR, f'#frames .row[data-row="{row}"]').click()
            wait.until(settled)
            driver.save_screenshot(out)
        finally:
            driver.quit()
            server.stop()


if __name__ == '__main__':
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__)
    main(*sys.argv[1:])
