<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>DigitalInWidget</name>
    <message>
        <source>Form</source>
        <translation>数字输入设置</translation>
    </message>
    <message>
        <source>Num</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>仿真</translation>
    </message>
    <message>
        <source>  Real</source>
        <translation>实际输入</translation>
    </message>
    <message>
        <source>Polarity</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>有效输入</translation>
    </message>
    <message>
        <source>DIN1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIN16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DigitalOutWidget</name>
    <message>
        <source>Form</source>
        <translation>数字输出设置</translation>
    </message>
    <message>
        <source>Num</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能</translation>
    </message>
    <message>
        <source>×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulate</source>
        <translation>仿真</translation>
    </message>
    <message>
        <source>  Real</source>
        <translation>有效输出</translation>
    </message>
    <message>
        <source>Polarity</source>
        <translation>电平</translation>
    </message>
    <message>
        <source>OUT1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>IO功能</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Can't configure like this!</source>
        <translation>错误的设置!</translation>
    </message>
</context>
</TS>
