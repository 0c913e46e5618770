#!/usr/bin/python3
"""Writes a small PRX ver 3 data folder into the folder given as argument.

Small enough to read on one screen, and chosen so that a run shows every kind of console output:
"-" marks for envelope number 0 among members, prospects, givers and contributions and for a label
using its 4th line, a "+" mark for a giver who matches no family, and a progress count in each
family table (3 families, 2 prior-member families, 1 prospect family).
"""
import datetime
import os
import sys

import dbf

PERSON = ("env_num C(4); familyid C(6); lname C(15); fname C(15); mname C(15); goes_by C(15);"
          " occupation C(15); workphone C(12); miscuse C(12); sequence C(1); sex C(1); single L;"
          " adult L; retired L; inschool L; shutin L; ch_member L; ss_member L; directory L;"
          " joined_ch D; method C(10); baptism D; confirmed D; birthday D; anniversar D;"
          " ss_class C(3); l_attn_ss D; l_attn_ch D; job_can_do C(150)")
FAMILY = ("familyid C(6); salutation C(25); labelname C(25); address C(25); city C(15); state C(2);"
          " zip C(10); homephone C(12); maillist C(4); misc_code C(4); fam_deacon C(4);"
          " cityarea C(4); pas_visit D; dea_visit D; note_pad M")
LABELS = ("line1 C(33); line2 C(33); line3 C(33); line4 C(33); line5 C(33); mail1 L; mail2 L;"
          " mail3 L; mail4 L; zip C(10)")
PEOPLE = ("lname C(15); fname C(15); mi C(15); env_num C(4); member C(1); address C(25); city C(15);"
          " state C(2); zip C(10); phone C(12)")
ACCOUNTS = "accountnum C(2); accountnam C(20); env_num C(4); amount N(12,2); date D"
ACC_NUM = "acc_num C(20)"


def d(text):
    return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:]))


def person(env, fid, lname, fname, seq, sex, born, job=""):
    return dict(env_num=env, familyid=fid, lname=lname, fname=fname, sequence=seq, sex=sex,
                adult=True, ch_member=True, directory=True, birthday=d(born), job_can_do=job)


def family(fid, salutation, labelname, address, city, zip_, phone, note=""):
    return dict(familyid=fid, salutation=salutation, labelname=labelname, address=address,
                city=city, state="OH", zip=zip_, homephone=phone, misc_code="AB", note_pad=note)


TABLES = [
    ("MEMBERS.DBF", PERSON, [
        person("0012", "A12", "Smith", "John", "1", "M", "19500214", "Ushers"),
        person("0012", "A12", "Smith", "Mary", "2", "F", "19520630", "Choir"),
        person("   0", "A13", "Jones", "Robert", "1", "M", "19611101"),
        person("  15", "A14", "Brown", "Ann", "1", "F", "19701224"),
    ]),
    ("FAMILY.DBF", FAMILY, [
        family("A12", "Mr. & Mrs. Smith", "John & Mary Smith", "12 Oak Street", "Dayton",
               "45402", "937-555-0112", "Moved here in 1988."),
        family("A13", "Mr. Jones", "Robert Jones", "3 Elm Avenue", "Dayton", "45403",
               "937-555-0113"),
        family("A14", "Ms. Brown", "Ann Brown", "77 Pine Road", "Kettering", "45429",
               "937-555-0114"),
    ]),
    ("P_MEM.DBF", PERSON, [person("  20", "B1", "White", "Thomas", "1", "M", "19400505")]),
    ("P_FAM.DBF", FAMILY, [
        family("B1", "Mr. White", "Thomas White", "5 Main Street", "Xenia", "45385",
               "937-555-0120"),
        family("B2", "Mrs. Grey", "Helen Grey", "9 Hill Drive", "Xenia", "45385", ""),
    ]),
    ("PROS_M.DBF", PERSON, [
        person("  30", "C1", "Green", "Laura", "1", "F", "19850317"),
        person("    ", "C1", "Green", "Paul", "2", "M", "19830902"),
    ]),
    ("PROS_F.DBF", FAMILY, [
        family("C1", "Mr. & Mrs. Green", "Paul & Laura Green", "40 Lake Lane", "Dayton",
               "45405", "937-555-0130"),
    ]),
    ("PEOPLE.DBF", PEOPLE, [
        dict(lname="SMITH", fname="JOHN", env_num="  12", member="Y", address="12 Oak Street",
             city="Dayton", state="OH", zip="45402", phone="937-555-0112"),
        dict(lname="Doe", fname="Jane", env_num="  40", member="N", address="8 River Road",
             city="Dayton", state="OH", zip="45410", phone="937-555-0140"),
        dict(lname="Black", fname="Joe", env_num="  41", member="N", address="2 Bay Court",
             city="Dayton", state="OH", zip="45410", phone=""),
        dict(lname="Nobody", fname="Ned", env_num="   0", member="N"),
    ]),
    ("ACCOUNTS.DBF", ACCOUNTS, [
        dict(accountnum="1", accountnam="General Fund", env_num="  12", amount=25.00,
             date=d("19930103")),
        dict(accountnum="2", accountnam="Building Fund", env_num="  12", amount=10.50,
             date=d("19930110")),
        dict(accountnum="1", accountnam="General Fund", env_num="  40", amount=100.00,
             date=d("19930117")),
        dict(accountnum="1", accountnam="General Fund", env_num="   0", amount=5.00,
             date=d("19930124")),
    ]),
    ("ACC_NUM.DBF", ACC_NUM, [dict(acc_num="General Fund"), dict(acc_num="Building Fund")]),
    ("LABELS.DBF", LABELS, [
        dict(line1="Mr. Carl Miller", line2="14 Birch Street", line3="Dayton, OH 45402",
             mail1=True, zip="45402"),
        dict(line1="St. Mark Mission", line2="Attn: Treasurer", line3="PO Box 9",
             line4="Dayton, OH 45401", mail1=True, zip="45401"),
        dict(line1="Friends of the Choir", line2="Dayton, OH 45402", zip="45402"),
    ]),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, fields, rows in TABLES:
        table = dbf.Table(os.path.join(folder, name), fields, dbf_type="db3", codepage="cp437")
        table.open(dbf.READ_WRITE)
        for row in rows:
            table.append(row)
        table.close()


if __name__ == "__main__":
    main()
