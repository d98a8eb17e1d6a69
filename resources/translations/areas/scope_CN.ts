<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Comparison</source>
        <translation>比较方式</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>电脑</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>驱动器</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>示波器</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Reread</source>
        <translation>重读</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Sample Time</source>
        <translation>采样周期</translation>
    </message>
    <message>
        <source>Samples</source>
        <translation>采样点数</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Scope Mode: Import. Switch to Normal Mode press &lt;a href=&apos;here&apos; style=&apos;color:red;&apos;&gt;here&lt;/a&gt;.</source>
        <translation>示波器模式：导入。切换到正常模式请点击&lt;a href=&apos;here&apos; style=&apos;color:red;&apos;&gt;这里&lt;/a&gt;。</translation>
    </message>
    <message>
        <source>Signed</source>
        <translation>有符号</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>单次</translation>
    </message>
    <message>
        <source>Small Scale</source>
        <translation>小刻度</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>Trig Offset</source>
        <translation>触发偏移</translation>
    </message>
    <message>
        <source>Trig Source</source>
        <translation>触发源</translation>
    </message>
    <message>
        <source>Trig level</source>
        <translation>触发电平</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Unsigned</source>
        <translation>无符号</translation>
    </message>
    <message>
        <source>Using Mask</source>
        <translation>使用屏蔽</translation>
    </message>
    <message>
        <source>Visible</source>
        <translation>可见</translation>
    </message>
    <message>
        <source>X Scale</source>
        <translation>X刻度</translation>
    </message>
    <message>
        <source>Y Offset </source>
        <translation>Y偏移 </translation>
    </message>
</context>
</TS>
