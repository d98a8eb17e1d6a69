<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>CommDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Select</translation>
    </message>
</context>
<context>
    <name>SwitchModePasswordDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Select</translation>
    </message>
</context>
</TS>
