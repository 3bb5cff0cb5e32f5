"""Evaluates a CSV column of expressions on a Dask cluster.

    python3 examples/dask_column.py expressions.csv [--column expression]
        [--scheduler tcp://host:8786 | --workers 2] [--output result.csv]
        [--build first|second] [--decimal .] [--blocksize 4MB]

The CSV is read into a Dask DataFrame; map_partitions hands each partition's
column to Evaluator.evaluate_many on the worker and adds the columns code,
value (empty where the row is not a number) and text. Without --scheduler a
distributed LocalCluster of --workers worker processes (one thread each) is
started; with it, the cluster at that address is used, whose workers must
be able to import evalcalc: the example checks that first, and stops with
the remedy within 30 seconds when the scheduler cannot be reached, has no
workers, or has workers without the package (a task that needs it would
otherwise leave them failing and the computation waiting).

Each partition has an evaluator of its own: a row's answer is that of a
loop of evaluate over its partition, so RND's sequence starts afresh in
every partition.
"""

import argparse
import asyncio
import os
import sys
import sysconfig
import time

import dask.dataframe as dd
import pandas as pd
from distributed import Client, LocalCluster, wait

import evalcalc

# How long the checks of a given cluster may take together: with the
# start-up, the example stops within 30 seconds when the cluster cannot
# run it.
CHECK_SECONDS = 20


class ClusterNotReady(Exception):
    """A given cluster that cannot run the evaluation, with the remedy."""


def version_on_worker() -> str:
    # Imported here, on the worker: a function that named the module at
    # its top would fail while being unpickled, before it could answer.
    import evalcalc as found
    return found.__version__


def remedy(address: str) -> str:
    version = evalcalc.__version__
    tag = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    wheel = f"evalcalc-{version}-{tag}-{tag}-{platform}.whl"
    return (
        "Give the workers the package and start them again: build the wheel in the\n"
        "source tree and install it into the workers' environment on each worker machine,\n"
        "    python3 -m pip wheel --no-build-isolation --no-index --no-deps -w dist .\n"
        "    python3 -m venv --system-site-packages ~/evalcalc-env\n"
        f"    ~/evalcalc-env/bin/pip install --no-index dist/{wheel}\n"
        f"    ~/evalcalc-env/bin/python -m dask worker {address}\n"
        "or start them with PYTHONPATH naming the folder that holds this package:\n"
        f"    PYTHONPATH={package_folder()} dask worker {address}")


def package_folder() -> str:
    return os.path.dirname(os.path.dirname(os.path.abspath(evalcalc.__file__)))


def connect(address: str) -> Client:
    """A client of the cluster at address whose workers, every one, import
    evalcalc; ClusterNotReady within CHECK_SECONDS otherwise."""
    deadline = time.monotonic() + CHECK_SECONDS

    def left() -> float:
        return max(1.0, deadline - time.monotonic())

    try:
        client = Client(address, timeout=left())
    except (OSError, TimeoutError, asyncio.TimeoutError) as error:
        raise ClusterNotReady(
            f"no Dask scheduler answers at {address} ({error}); start one with "
            "`dask scheduler`, or give its address") from None
    try:
        # Asked again and again rather than through wait_for_workers, whose
        # timeout leaves a failed future behind that asyncio reports at exit.
        while not client.scheduler_info()["workers"]:
            if time.monotonic() > deadline:
                raise ClusterNotReady(
                    f"the scheduler at {address} has no workers: none joined within "
                    f"{CHECK_SECONDS} s.\n" + remedy(address))
            time.sleep(0.25)
        workers = list(client.scheduler_info()["workers"])
        futures = {worker: client.submit(version_on_worker, workers=[worker],
                                         allow_other_workers=False, pure=False)
                   for worker in workers}
        try:
            wait(list(futures.values()), timeout=left())
        except (TimeoutError, asyncio.TimeoutError):
            raise ClusterNotReady(
                f"the workers at {address} did not answer within {CHECK_SECONDS} s whether "
                "they can import evalcalc.\n" + remedy(address)) from None
        failed = {worker: future.exception() for worker, future in futures.items()
                  if future.status == "error"}
        if failed:
            lines = "\n".join(f"    {worker}: {type(error).__name__}: {error}"
                               for worker, error in sorted(failed.items()))
            raise ClusterNotReady(
                f"{len(failed)} of {len(workers)} workers at {address} cannot import "
                f"evalcalc:\n{lines}\n" + remedy(address))
        versions = {future.result() for future in futures.values()}
        if versions != {evalcalc.__version__}:
            print(f"dask_column.py: the workers have evalcalc {', '.join(sorted(versions))}, "
                  f"this process {evalcalc.__version__}", file=sys.stderr)
    except BaseException:
        client.close()
        raise
    return client


def evaluate_partition(frame: pd.DataFrame, column: str, build: str,
                       decimal: str) -> pd.DataFrame:
    batch = evalcalc.Evaluator(build=build, decimal=decimal).evaluate_many(frame[column])
    # Labelled with the partition's own index, as the column was.
    outcomes = batch.to_pandas()
    return frame.assign(code=outcomes["code"], value=outcomes["value"], text=outcomes["text"])


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("csv")
    parser.add_argument("--column", default="expression")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2,
                        help="worker processes of the LocalCluster (without --scheduler)")
    parser.add_argument("--output", help="write the whole table to this CSV file")
    parser.add_argument("--build", choices=("first", "second"), default="first")
    parser.add_argument("--decimal", default=".")
    parser.add_argument("--blocksize", default="4MB", help="bytes of CSV per partition")
    args = parser.parse_args(argv)

    if args.scheduler:
        try:
            client = connect(args.scheduler)
        except ClusterNotReady as problem:
            print(f"dask_column.py: {problem}", file=sys.stderr)
            return 1
    else:
        # Worker processes inherit the environment: they import evalcalc
        # from where this process found it, installed or not.
        os.environ["PYTHONPATH"] = os.pathsep.join(
            [package_folder()] +
            [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        # Every field a text: an empty expression stays "", not NaN.
        frame = dd.read_csv(args.csv, dtype=str, keep_default_na=False,
                            blocksize=args.blocksize)
        meta = frame._meta.assign(code=pd.Series(dtype="int64"),
                                  value=pd.Series(dtype="float64"),
                                  text=pd.Series(dtype=object))
        result = frame.map_partitions(evaluate_partition, args.column, args.build,
                                      args.decimal, meta=meta)
        if args.output:
            table = result.compute()
            table.to_csv(args.output, index=False)
        else:
            table = result.compute()
        counts = table["code"].value_counts().sort_index()
        print(f"{len(table)} rows in {result.npartitions} partitions on "
              f"{len(client.scheduler_info()['workers'])} workers, evalcalc {evalcalc.__version__}")
        for code, count in counts.items():
            print(f"  code {code:2} ({evalcalc.Code(code).name}): {count} rows")
        print(f"  not a number: {int(table['value'].isna().sum())} rows")
        print(table.head(5).to_string(index=False))
    finally:
        client.close()
        if not args.scheduler:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
