#!/usr/bin/python3
"""Whole-job speed of the outline route against potrace -s (not run in CI).

    scripts/job_timing.py BUILD_DIR [BASE_BUILD_DIR] [--rounds N] [--work DIR] [--core C]

Times the job a user runs, PBM in and SVG out through the document (vectorize_bench --out,
pixels as units), in polygon and in Bezier mode, on three drawings: a generated line
drawing of 4000 x 4000, the thin-line network of bench/data (2000 x 2000, one outline of
53 486 staircase points among 181 small ones) and a generated filled page of 4000 x 4000.
Also the outline route's own rate on a generated 8000 x 8000 line drawing on all threads
(vectorize_bench without --out: the engine alone).

- one core: user + sys of the whole process, from wait4, pinned to core C (3 unless given)
  with one thread; potrace -s is pinned there too.
- all threads: wall time of the whole process on every core, against potrace's one-core
  wall time.

Each round runs every build and potrace once, one after the other, so that a build and the
base it is compared with are timed in the same minutes (this machine's speed drifts by
tens of percent from one minute to the next); medians over the rounds are printed, with
the quartiles. BUILD_DIR is an optimised build with -DQF_BUILD_BENCH=ON (make_drawing,
vectorize_bench). Needs potrace and python3-pil (scripts/deps.sh --bench).
"""
import argparse
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NETWORK = os.path.join(ROOT, 'bench', 'data', 'thin-line-network-2000.pbm.gz')


def make_inputs(build, work):
    """The drawings as PBM files in `work`, made once."""
    from PIL import Image

    inputs = {}
    drawer = os.path.join(build, 'bench', 'make_drawing')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    for name, args in (('line drawing 4000', ['4000']), ('filled page 4000', ['4000', '--kind', 'shapes']),
                       ('line drawing 8000', ['8000'])):
        stem = os.path.join(work, name.replace(' ', '-'))
        if not os.path.exists(stem + '.pbm'):
            subprocess.run([drawer, stem + '.png'] + args, check=True, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            Image.open(stem + '.png').convert('1').save(stem + '.pbm')
        inputs[name] = stem + '.pbm'
    network = os.path.join(work, 'thin-line-network-2000.pbm')
    if not os.path.exists(network):
        with gzip.open(NETWORK, 'rb') as src, open(network, 'wb') as dst:
            shutil.copyfileobj(src, dst)
    inputs['thin-line network'] = network
    return inputs


def job(build, image, out, mode, threads):
    command = [os.path.join(build, 'bench', 'vectorize_bench'), image, '--mode', '1', '--threads', str(threads),
               '--out', out, '--format', '7', '--units', '4']
    if mode == 'Bezier':
        command += ['--opt', 'IsBezier=1']
    return command


def cpu_ms(command, core):
    """User + sys of the pinned process, in ms."""
    env = dict(os.environ, OMP_NUM_THREADS='1', QT_QPA_PLATFORM='offscreen')
    process = subprocess.Popen(['taskset', '-c', str(core)] + command, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f'job_timing: {" ".join(command)} failed')
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def wall_ms(command, pinned_core=None):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    env.pop('OMP_NUM_THREADS', None)
    if pinned_core is not None:
        command = ['taskset', '-c', str(pinned_core)] + command
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return (time.perf_counter() - start) * 1000.0


def summary(values):
    v = sorted(values)
    return statistics.median(v), v[len(v) // 4], v[(3 * len(v)) // 4]


def cell(values):
    median, q1, q3 = summary(values)
    return f'{median:7.1f} ({q1:.0f}-{q3:.0f})'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build')
    parser.add_argument('base', nargs='?')
    parser.add_argument('--rounds', type=int, default=16)
    parser.add_argument('--work')
    parser.add_argument('--core', type=int, default=3)
    a = parser.parse_args()
    if shutil.which('potrace') is None:
        sys.exit('job_timing: potrace is needed (scripts/deps.sh --bench)')
    work = a.work or os.path.join(a.build, 'bench-data')
    os.makedirs(work, exist_ok=True)
    inputs = make_inputs(a.build, work)
    builds = [('build', a.build)] + ([('base', a.base)] if a.base else [])
    scratch = tempfile.mkdtemp()
    potrace = lambda image: ['potrace', '-s', image, '-o', os.path.join(scratch, 'potrace.svg')]
    columns = [name for name, _ in builds] + ['potrace -s']
    print(f'{a.rounds} rounds; medians in ms (quartiles); last column: build / potrace -s')

    def table(title, images, threads, measure):
        """A row per drawing and mode: each build's times and potrace's, measure(command) each."""
        print(title)
        print(f'{"drawing":20s} {"mode":8s} ' + ' '.join(f'{c:>20s}' for c in columns) + '   ratio')
        for image in images:
            for mode in ('polygon', 'Bezier'):
                times = {c: [] for c in columns}
                for _ in range(a.rounds):
                    for name, build in builds:
                        out = os.path.join(scratch, name + '.svg')
                        times[name].append(measure(job(build, inputs[image], out, mode, threads)))
                    times['potrace -s'].append(measure(potrace(inputs[image])))
                ratio = summary(times['build'])[0] / summary(times['potrace -s'])[0]
                print(f'{image:20s} {mode:8s} ' + ' '.join(f'{cell(times[c]):>20s}' for c in columns) +
                      f'   {ratio:.2f}x')

    table('\n== one core: user + sys of the whole job', ('line drawing 4000', 'thin-line network', 'filled page 4000'), 1,
          lambda command: cpu_ms(command, a.core))
    # potrace runs on one thread whatever it is given: pinned, it is timed as on one core.
    table(f'\n== all threads ({os.cpu_count()}): wall time of the whole job; potrace -s on one core',
          ('thin-line network', 'line drawing 4000'), os.cpu_count(),
          lambda command: wall_ms(command, a.core if command[0] == 'potrace' else None))

    print(f'\n== outline route alone, line drawing 8000, all threads: Mpx/s (higher is faster)')
    rates = {name: [] for name, _ in builds}
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    env.pop('OMP_NUM_THREADS', None)
    for _ in range(a.rounds):
        for name, build in builds:
            out = subprocess.run([os.path.join(build, 'bench', 'vectorize_bench'), inputs['line drawing 8000'], '--mode',
                                  '1', '--threads', str(os.cpu_count())], check=True, capture_output=True, text=True,
                                 env=env).stdout
            rates[name].append(float(re.search(r'mpx_per_s=([0-9.]+)', out).group(1)))
    for name, _ in builds:
        print(f'{name:8s} {cell(rates[name])}')
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
