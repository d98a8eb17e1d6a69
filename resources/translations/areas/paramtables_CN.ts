<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>RPDOWidget</name>
    <message>
        <source>Form</source>
        <translation>表单</translation>
    </message>
</context>
<context>
    <name>SpecialistTable</name>
    <message>
        <source>%1 (606000): %2 is not one of the listed modes. Nothing was written.</source>
        <translation>%1（606000）：%2 不是列表中的模式。没有写入任何值。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Context menu</source>
        <translation>右键菜单</translation>
    </message>
    <message>
        <source>Add Row</source>
        <translation>添加行</translation>
    </message>
    <message>
        <source>Delete Row</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>-4:Pulse train Control</source>
        <translation>-4:脉冲串控制</translation>
    </message>
    <message>
        <source>-3:Speed Control</source>
        <translation>-3:速度控制(直接)</translation>
    </message>
    <message>
        <source>1:Position Control</source>
        <translation>1:位置控制</translation>
    </message>
    <message>
        <source>3:Speed Control</source>
        <translation>3:速度控制</translation>
    </message>
    <message>
        <source>4:Torque Control</source>
        <translation>4:转矩控制</translation>
    </message>
    <message>
        <source>6:Homing mode</source>
        <translation>6:回零模式</translation>
    </message>
    <message>
        <source>7:Interpolation mode</source>
        <translation>7:插补模式</translation>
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
        <translation>表单</translation>
    </message>
</context>
</TS>
