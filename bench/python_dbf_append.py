#!/usr/bin/python3
"""The rows of import_bench's CSV appended by python3-dbf, for comparison.

  python_dbf_append.py TABLE DATA.csv ROWS

creates TABLE with import_bench's fields and appends the first ROWS rows of
DATA.csv (header row skipped), converted as the table needs them.
"""
import csv
import datetime
import sys

import dbf


def main(table_path, data_path, rows):
    table = dbf.Table(table_path, 'CODIGO C(13); NOME C(40); QUANT N(10,3); PRECO N(12,2); '
                      'DATA D; ATIVO L; ESTOQUE N(6,0)', dbf_type='db3')
    table.open(dbf.READ_WRITE)
    with open(data_path, newline='', encoding='utf-8') as data:
        reader = csv.reader(data)
        next(reader)
        for count, (codigo, nome, quant, preco, data_text, ativo, estoque) in enumerate(reader):
            if count == rows:
                break
            table.append((codigo, nome, float(quant), float(preco),
                          datetime.date.fromisoformat(data_text), ativo == 'T', int(estoque)))
    table.close()


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
