"""Evaluates a CSV column of expressions on a Dask cluster.

    python3 examples/dask_column.py expressions.csv [--column expression]
        [--scheduler tcp://host:8786 | --workers 2] [--output result.csv]
        [--build first|second] [--decimal .] [--blocksize 4MB]

The CSV is read into a Dask DataFrame; map_partitions hands each partition's
column to Evaluator.evaluate_many on the worker and adds the columns code,
value (empty where the row is not a number) and text. Without --scheduler a
distributed LocalCluster of --workers worker processes (one thread each) is
started; with it, the cluster at that address is used, whose workers must
be able to import evalcalc.

Each partition has an evaluator of its own: a row's answer is that of a
loop of evaluate over its partition, so RND's sequence starts afresh in
every partition.
"""

import argparse
import os
import sys

import dask.dataframe as dd
import pandas as pd
from distributed import Client, LocalCluster

import evalcalc


def evaluate_partition(frame: pd.DataFrame, column: str, build: str,
                       decimal: str) -> pd.DataFrame:
    batch = evalcalc.Evaluator(build=build, decimal=decimal).evaluate_many(frame[column])
    result = frame.copy()
    result["code"] = batch.codes
    result["value"] = batch.values
    result["text"] = pd.Series(batch.texts, index=frame.index, dtype=object)
    return result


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
        client = Client(args.scheduler)
    else:
        # Worker processes inherit the environment: they import evalcalc
        # from where this process found it, installed or not.
        found = os.path.dirname(os.path.dirname(os.path.abspath(evalcalc.__file__)))
        os.environ["PYTHONPATH"] = os.pathsep.join(
            [found] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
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
