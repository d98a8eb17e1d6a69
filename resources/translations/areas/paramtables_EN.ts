<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>RPDOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>SpecialistTable</name>
    <message>
        <source>%1 (606000): %2 is not one of the listed modes. Nothing was written.</source>
        <translation>%1 (606000): %2 is not one of the listed modes. Nothing was written.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Context menu</source>
        <translation>Context menu</translation>
    </message>
    <message>
        <source>Add Row</source>
        <translation>Add Row</translation>
    </message>
    <message>
        <source>Delete Row</source>
        <translation>Delete Row</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>-4:Pulse train Control</source>
        <translation>-4:Pulse train Control</translation>
    </message>
    <message>
        <source>-3:Speed Control</source>
        <translation>-3:Speed Control</translation>
    </message>
    <message>
        <source>1:Position Control</source>
        <translation>1:Position Control</translation>
    </message>
    <message>
        <source>3:Speed Control</source>
        <translation>3:Speed Control</translation>
    </message>
    <message>
        <source>4:Torque Control</source>
        <translation>4:Torque Control</translation>
    </message>
    <message>
        <source>6:Homing mode</source>
        <translation>6:Homing mode</translation>
    </message>
    <message>
        <source>7:Interpolation mode</source>
        <translation>7:Interpolation mode</translation>
    </message>
    <message>
        <source>8:CSP</source>
        <translation>8:CSP</translation>
    </message>
    <message>
        <source>9:CSV</source>
        <translation>9:CSV</translation>
    </message>
    <message>
        <source>10:CST</source>
        <translation>10:CST</translation>
    </message>
</context>
<context>
    <name>TPDOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
</TS>
