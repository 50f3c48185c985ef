# SPDX-License-Identifier: AGPL-3.0-or-later
"""Prints the figures of bench/real-window's JSON lines as one table, medians over rounds, with
Sorin's ratio to each peer."""

import json
import statistics
import sys

rows = {}
for line in open(sys.argv[1]):
    if line.startswith('{'):
        d = json.loads(line)
        if not d.get('missing'):
            rows.setdefault(d['reader'], []).append(d)
readers = [r for r in ('sorin', 'baseline', 'sorin-spread', 'mupdf', 'evince', 'qpdfview') if r in rows]


def med(reader, f):
    vals = [f(d) for d in rows[reader] if f(d) is not None]
    return statistics.median(vals) if vals else None


def turn_stats(d, key='turn_ms'):
    t = sorted(v for v in d.get(key, []) if v is not None)
    return (statistics.median(t), t[-1]) if t else (None, None)


def pss(d, key):
    """The third figure of a memory reading: its proportional size, where it was taken."""
    return d[key][2] if key in d and len(d[key]) > 2 else None


lines = [
    ('start -> home drawn, ms', lambda d: d.get('start_home_ms')),
    ('click -> first page drawn, ms', lambda d: d.get('click_page_ms')),
    ('start -> first page drawn, ms', lambda d: d['start_page_ms']),
    ('start -> window drawn, one-page file (Sorin: home), ms', lambda d: d.get('start_one_page_ms')),
    ('key -> first change on screen, median ms',
     lambda d: statistics.median(d['turn_first_ms']) if 'turn_first_ms' in d else None),
    ('key -> next page drawn, median ms', lambda d: turn_stats(d)[0]),
    ('key -> next page drawn, worst ms', lambda d: turn_stats(d)[1]),
    ('turns with in-between frames', lambda d: sum(1 for b in d['turn_between'] if b)),
    ('at 5/s: key -> next page drawn, median ms', lambda d: turn_stats(d, 'turn5_ms')[0]),
    ('at 5/s: key -> next page drawn, worst ms', lambda d: turn_stats(d, 'turn5_ms')[1]),
    ('at 5/s: turns with in-between frames, of 90',
     lambda d: sum(1 for b in d['turn5_between'] if b) if 'turn5_between' in d else None),
    ('at 5/s: turns with no change within 200 ms, of 90',
     lambda d: sum(1 for v in d['turn5_ms'] if v is None) if 'turn5_ms' in d else None),
    ('End key -> last page drawn, ms', lambda d: d['last_page_ms']),
    ('go to page 500 (dialog, Return) -> drawn, ms', lambda d: d.get('goto_page_ms')),
    ('10,000 pages: click -> first page drawn, ms', lambda d: d.get('long_click_page_ms')),
    ('10,000 pages: End key -> last page drawn, ms', lambda d: d.get('long_last_page_ms')),
    ('10,000 pages: peak memory, MB', lambda d: d['long_mem'][0] if 'long_mem' in d else None),
    ('wheel zoom to 4x -> sharp, ms', lambda d: d.get('zoom4_sharp_ms')),
    ('double-click (second click) -> 2x sharp, ms', lambda d: d.get('dblclick_sharp_ms')),
    ('double-click from its first click -> 2x sharp, ms', lambda d: d.get('dblclick_first_click_sharp_ms')),
    ('peak memory at 1x before zooming, MB', lambda d: d['mem_zoom1'][0] if 'mem_zoom1' in d else None),
    ('peak memory at 4x, MB', lambda d: d['mem_zoom4'][0] if 'mem_zoom4' in d else None),
    ('key held 3 s, let go -> last change, ms', lambda d: d.get('held_release_ms')),
    ('key held 3 s: screen changes after letting go', lambda d: d.get('held_release_changes')),
    ('CPU per turn after the draw, ms', lambda d: statistics.median(d['turn_cpu_ms'])),
    ('CPU over 10 s at rest, ms', lambda d: d['cpu_rest_10s_ms']),
    ('peak memory at home, MB', lambda d: d['mem_home'][0] if 'mem_home' in d else None),
    ('peak memory open, MB', lambda d: d['mem_open'][0]),
    ('peak memory +10 pages, MB', lambda d: d['mem_10'][0]),
    ('peak memory +100 pages, MB', lambda d: d['mem_100'][0]),
    ('memory now +100 pages, MB', lambda d: d['mem_100'][1]),
    ('proportional memory now (PSS) at home, MB', lambda d: pss(d, 'mem_home')),
    ('proportional memory now (PSS) open, MB', lambda d: pss(d, 'mem_open')),
    ('proportional memory now (PSS) +100 pages, MB', lambda d: pss(d, 'mem_100')),
    ('proportional memory (PSS) +100 pages, highest over the 90 turns, MB', lambda d: d.get('pss_peak_100')),
    ('proportional memory (PSS) +100 pages once idle, MB', lambda d: pss(d, 'mem_100_idle') if 'mem_100_idle' in d else None),
    ('+100 pages: waited for idle, ms', lambda d: d.get('idle_wait_ms')),
    ('proportional memory (PSS) +100 pages, settled (3 s after idle), MB', lambda d: pss(d, 'mem_100_settled') if 'mem_100_settled' in d else None),
    ('paging back 4 pages from page 100: slowest drawn, ms', lambda d: max(d['back_ms']) if 'back_ms' in d else None),
    ('paging back 4 pages: screens between', lambda d: sum(d['back_between']) if 'back_between' in d else None),
    ('page 100 where page 5 was', lambda d: d['page100_same_place']),
]
print('| | ' + ' | '.join(readers) + ' | ' + ' | '.join(f'sorin / {r}' for r in readers[1:]) + ' |')
print('|---' * (1 + 2 * len(readers) - 1) + '|')
for title, f in lines:
    vals = [med(r, f) for r in readers]
    cells = ['-' if v is None else (str(v) if isinstance(v, bool) else f'{v:.0f}') for v in vals]
    ratios = []
    for v in vals[1:]:
        s = vals[0]
        ok = isinstance(s, (int, float)) and isinstance(v, (int, float)) and not isinstance(s, bool) and v
        ratios.append(f'{s / v:.2f}x' if ok else '-')
    print(f'| {title} | ' + ' | '.join(cells) + ' | ' + ' | '.join(ratios) + ' |')
