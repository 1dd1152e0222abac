#!/usr/bin/python3
"""Writes a screenshot of the web page with an archive open:
make_screenshot.py SITE ARCHIVE BLOCK-LABEL FRAME-ROW SCALE OUT.png"""

import os
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from page_test import Server, start_chromium


def main(site, archive, block, row, scale, out):
    server = Server(os.path.abspath(site))
    with tempfile.TemporaryDirectory() as profile:
        driver = start_chromium(profile, size='900,560')
        try:
            wait = WebDriverWait(driver, 15)
            driver.get(server.url)
            wait.until(lambda d: d.execute_script('return document.body.dataset.ready') == 'true')
            driver.find_element(By.ID, 'file').send_keys(os.path.abspath(archive))
            wait.until(lambda d: d.execute_script('return document.body.dataset.opened') == '1')
            Select(driver.find_element(By.ID, 'zoom')).select_by_value(scale)
            driver.find_element(By.XPATH, f'//div[@id="tree"]/div[text()="{block}"]').click()
            driver.find_element(By.CSS_SELECTOR, f'#frames .row[data-row="{row}"]').click()
            driver.save_screenshot(out)
        finally:
            driver.quit()
            server.stop()


if __name__ == '__main__':
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
