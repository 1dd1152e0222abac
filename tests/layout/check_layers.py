#!/usr/bin/env python3
"""Checks that the source tree keeps its layers: every quoted include in
src/ names its layer, a layer includes only itself and the layers below it
(core < gui < programs), the core includes no Qt header, and no include
climbs out of its folder with "..".  Prints each breach and exits 1."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
visible = {'core': ('core/',), 'gui': ('core/', 'gui/'), 'programs': ('core/', 'gui/', 'programs/')}
include = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]', re.M)
breaches = []
for path in sorted((root / 'src').rglob('*')):
    if path.suffix not in ('.h', '.cpp'):
        continue
    layer = path.relative_to(root / 'src').parts[0]
    for kind, name in include.findall(path.read_text()):
        closing = '"' if kind == '"' else '>'
        where = f'{path.relative_to(root)}: #include {kind}{name}{closing}'
        if '..' in name.split('/'):
            breaches.append(f'{where}: climbs out of its folder')
        elif kind == '<' and layer == 'core' and re.match(r'Q[A-Za-z]*(/|$)', name):
            breaches.append(f'{where}: the core does not use Qt')
        elif kind == '"' and not name.endswith('.moc') and not name.startswith(visible[layer]):
            breaches.append(f'{where}: a {layer} file sees only {", ".join(visible[layer])}')
for line in breaches:
    print(line)
sys.exit(1 if breaches else 0)
